#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the kwelp-xconfig RPM from packaging/rpm and a driver RPM around the scriptlet snippets
# (examples/rpm-scriptlets), at version 1 and 2, and takes them through what rpm does with them:
# install, reinstall, upgrade, erase, install again, ten installs and erases, the driver refused
# without kwelp-xconfig (and installed with --nodeps) and kwelp-xconfig refused under the driver,
# both erased in one command, and kwelp-xconfig erased first with --nodeps. It does so once with the example configuration as
# /etc/X11/xorg.conf and once without the file, and after every step checks what rpm says is
# installed, what the scriptlets printed and the file byte for byte. On the way it deletes the
# file as an administrator would, removes /etc/X11, makes xorg.conf a directory and a symbolic
# link. Where rpmlint is installed, the driver's scriptlets must draw none of its reports.
#
# Everything runs in a mount namespace of its own: /usr and /etc are overlays whose changes live
# on a tmpfs, /var/lib and /var/tmp are empty tmpfs, and rpm's database is a scratch one, in
# which a package standing in for the system provides /bin/sh, diffutils and the C and C++
# runtimes (dpkg installed them here), so that nothing is installed with --nodeps except where the
# test means it. A kwelp-xconfig that dpkg installed is hidden in there. Afterwards the test checks that the
# host's paths it names are as they were.
#
#   rpm_scriptlets_test.sh TOOL SOURCE_DIR
#
# TOOL is a kwelp-xconfig that writes the expected files. The kwelp-xconfig RPM is built from the
# files git tracks in SOURCE_DIR, as they are in the working tree, without its test suite (the
# suite has run already); KWELP_XCONFIG_RPM names one built already instead. It needs root, rpm,
# rpmbuild and unshare, and reports itself skipped without them, unless
# KWELP_XCONFIG_RPM_REQUIRED=1 makes that a failure.
set -euo pipefail

if [ "$#" -ne 2 ]; then
  echo "usage: $0 TOOL SOURCE_DIR" >&2
  exit 2
fi
tool="$(realpath "$1")" source="$(realpath "$2")"
skip() {
  if [ "${KWELP_XCONFIG_RPM_REQUIRED:-}" = 1 ]; then
    echo "Cannot run, and KWELP_XCONFIG_RPM_REQUIRED=1: $*" >&2
    exit 1
  fi
  echo "Skipped: $*"
  exit 77
}
if [ "$(id -u)" -ne 0 ]; then
  skip "it mounts file systems in a namespace of its own, which needs root"
fi
for command in rpm rpmbuild unshare findmnt; do
  command -v "$command" >/dev/null || skip "$command is missing"
done
if [ -z "${KWELP_XCONFIG_RPM:-}" ] && ! git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
  skip "$source is not a git work tree to build the RPM from; set KWELP_XCONFIG_RPM to a" \
    "kwelp-xconfig RPM"
fi

driver=kwelp-xconfig-rpm-test-driver
base=kwelp-xconfig-rpm-test-base
conf=/etc/X11/xorg.conf
state="/var/lib/$driver"
scripts="$source/examples/rpm-scriptlets"
example="$source/examples/laptop-xorg.conf"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
unshare -m --propagation private mount -t tmpfs tmpfs "$scratch" 2>/dev/null ||
  skip "file systems cannot be mounted in a mount namespace here"

# ---- The packages, built with a database of their own: rpmbuild's BuildRequires check would
# find nothing in it, hence --nodeps.
build_rpm() {
  rpmbuild --quiet --nodeps --dbpath "$scratch/build-db" --define "_topdir $scratch/rpmbuild" \
    --define '_smp_ncpus_max 2' "$@" >"$scratch/rpmbuild.log" 2>&1 || {
    cat "$scratch/rpmbuild.log" >&2
    echo "rpmbuild $* failed" >&2
    exit 1
  }
}
mkdir -p "$scratch/rpmbuild/SOURCES" "$scratch/recipes"
version="$(sed -n 's/^Version: *//p' "$source/packaging/rpm/kwelp-xconfig.rpmbuild")"
if [ -n "${KWELP_XCONFIG_RPM:-}" ]; then
  tool_rpm="$(realpath "$KWELP_XCONFIG_RPM")"
else
  # The files git tracks or would track, as the working tree has them.
  git -C "$source" ls-files -z --cached --others --exclude-standard |
    (cd "$source" && tar --null -T - --transform "s,^,kwelp-xconfig-$version/," -czf \
      "$scratch/rpmbuild/SOURCES/kwelp-xconfig-$version.tar.gz")
  build_rpm -bb --without check "$source/packaging/rpm/kwelp-xconfig.rpmbuild"
  tool_rpm="$(echo "$scratch"/rpmbuild/RPMS/*/kwelp-xconfig-"$version"-*.rpm)"
fi

# The driver at each version: the snippets copied as they are into an otherwise empty package.
for driver_version in 1 2; do
  {
    echo "Name: $driver"
    echo "Version: $driver_version"
    echo "Release: 1"
    echo "Summary: Test package whose scriptlets run kwelp-xconfig"
    echo "License: MIT"
    echo "BuildArch: noarch"
    cat "$scripts/requires"
    printf '%%description\nA package whose scriptlets run kwelp-xconfig.\n%%files\n'
    for scriptlet in post preun postun; do
      echo "%$scriptlet"
      cat "$scripts/$scriptlet"
    done
  } >"$scratch/recipes/driver-$driver_version.rpmbuild"
  build_rpm -bb "$scratch/recipes/driver-$driver_version.rpmbuild"
done
# rpmlint's checks of scriptlets, where it is installed: a macro left unexpanded, a stray
# bracket, a command it takes for dangerous.
if command -v rpmlint >/dev/null; then
  HOME="$scratch" rpmlint "$scratch/rpmbuild/RPMS/noarch/$driver-1-1.noarch.rpm" \
    >"$scratch/rpmlint.txt" 2>&1 || true
  if grep -E -- '-in-%(post|preun|postun)\b' "$scratch/rpmlint.txt" >&2; then
    echo "FAILED: rpmlint reports the scriptlets above" >&2
    exit 1
  fi
fi
# What stands in for the system: everything the two packages need that dpkg installed here.
{
  echo "Name: $base"
  echo "Version: 1"
  echo "Release: 1"
  echo "Summary: Stands in for the system that dpkg installed"
  echo "License: MIT"
  echo "BuildArch: noarch"
  echo "Provides: /bin/sh"
  echo "Provides: diffutils"
  rpm -qp --dbpath "$scratch/build-db" --requires "$tool_rpm" | grep -v '^rpmlib(' |
    sed 's/^/Provides: /'
  printf '%%description\nStands in for the system.\n%%files\n'
} >"$scratch/recipes/base.rpmbuild"
build_rpm -bb "$scratch/recipes/base.rpmbuild"
rpms="$scratch/rpmbuild/RPMS/noarch"

# The files the tool itself writes: the example switched to kwelp, a created file, and one to
# which the administrator added a line, with the switch taken out.
"$tool" "$example" "$scratch/added.conf"
"$tool" -c "$scratch/created.conf"
{
  cat "$scratch/created.conf"
  echo "# The administrator's line"
} >"$scratch/changed.conf"
"$tool" -r "$scratch/changed.conf" "$scratch/changed-removed.conf"

# ---- The host's paths that the test names, before and after.
host_paths=(/etc/X11 /usr/bin/kwelp-xconfig /usr/share/doc/kwelp-xconfig
  /usr/share/man/man1/kwelp-xconfig.1.gz /usr/lib/.build-id "$state" "/var/lib/$base"
  /var/lib/rpm "$HOME/.rpmdb" /var/tmp)
snapshot() {
  local path
  for path in "${host_paths[@]}"; do
    if [ -e "$path" ] || [ -L "$path" ]; then
      # A file that goes while find runs shows as a difference, not as a failure of find.
      { find "$path" -printf '%p %y %m %s %T@ %l\n' 2>&1 || true; } | sort
    else
      echo "$path absent"
    fi
  done
  find /etc/X11 -type f -exec sha256sum {} + 2>/dev/null | sort
}
snapshot >"$scratch/host-before.txt"

export scratch tool_rpm rpms driver base conf state example
# The walk, run by bash inside the namespace.
cat >"$scratch/walk.sh" <<'EOF'
set -euo pipefail
# Inside the namespace. A failed mount ends the run before anything is removed: every removal
# below is in an overlay or a tmpfs, and checked to be.
ns="$scratch/namespace"
mkdir -p "$ns"
mount -t tmpfs tmpfs "$ns"
for dir in usr etc; do
  mkdir "$ns/$dir-upper" "$ns/$dir-work"
  mount -t overlay overlay \
    -o "lowerdir=/$dir,upperdir=$ns/$dir-upper,workdir=$ns/$dir-work" "/$dir"
done
mount -t tmpfs tmpfs /var/lib
mount -t tmpfs tmpfs /var/tmp
for dir in /usr /etc; do
  test "$(findmnt -n -o FSTYPE --mountpoint "$dir")" = overlay
done
# A kwelp-xconfig that dpkg installed stays out of the way; /etc/X11 starts empty.
rm -rf /usr/bin/kwelp-xconfig /usr/share/doc/kwelp-xconfig /etc/X11
mkdir /etc/X11
db="$ns/rpmdb"

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
# rpm with the scratch database; --force-debian silences Debian's advice to use alien.
run_rpm() { rpm --dbpath "$db" --force-debian "$@"; }
installed() {
  local version
  version="$(run_rpm -q --qf '%{VERSION}' "$1")" || version=-
  echo "$version"
}

# Runs rpm with the arguments after "--" and checks its exit status (0, or 1 for any failure),
# the versions of kwelp-xconfig and of the driver that rpm reports installed ("-" for none),
# the file ("original", "configured", "none", "directory", or a file's path) and all that rpm
# and the scriptlets printed.
step() {
  local name="$1" want_status="$2" want_tool="$3" want_driver="$4" want_file="$5"
  local want_output="$6" status=0
  shift 7
  run_rpm "$@" >"$ns/rpm.log" 2>&1 || status=1
  [ "$status" = "$want_status" ] || fail "$name: rpm $* exited with status $status"
  if ! printf '%s' "$want_output" | cmp -s - "$ns/rpm.log"; then
    fail "$name: rpm $* printed:"
    cat "$ns/rpm.log" >&2
    printf 'and not:\n%s\n' "$want_output" >&2
  fi
  [ "$(installed kwelp-xconfig)" = "$want_tool" ] ||
    fail "$name: kwelp-xconfig is $(installed kwelp-xconfig), not $want_tool"
  [ "$(installed "$driver")" = "$want_driver" ] ||
    fail "$name: the driver is $(installed "$driver"), not $want_driver"
  check_file "$name" "$want_file"
}
check_file() {
  local name="$1" want="$2"
  case "$want" in
  original) want="$original" ;;
  configured) want="$configured" ;;
  esac
  if [ "$want" = none ]; then
    if [ -e "$conf" ]; then
      fail "$name: $conf exists"
    fi
  elif [ "$want" = directory ]; then
    [ -d "$conf" ] || fail "$name: $conf is not a directory"
  elif ! cmp -s "$want" "$conf"; then
    fail "$name: $conf is not $want"
  fi
}

tool_version="$(run_rpm -qp --qf '%{VERSION}' "$tool_rpm")"
v1="$rpms/$driver-1-1.noarch.rpm" v2="$rpms/$driver-2-1.noarch.rpm"
refused_install="error: Failed dependencies:
	kwelp-xconfig is needed by $driver-1-1.noarch
"
refused_erase="error: Failed dependencies:
	kwelp-xconfig is needed by (installed) $driver-2-1.noarch
"
no_tool_warning="$driver: kwelp-xconfig is not installed; $conf left as it is: to take the switch\
 out, install kwelp-xconfig again and run \"kwelp-xconfig -r $conf $conf\"
"

for setup in "the example configuration" "no configuration"; do
  echo "--- With $setup"
  rm -rf "$db" /etc/X11 "$state"
  mkdir /etc/X11
  rpm --dbpath "$db" --initdb
  run_rpm -U "$rpms/$base-1-1.noarch.rpm"
  if [ "$setup" = "no configuration" ]; then
    original=none configured="$scratch/created.conf"
  else
    cp "$example" "$conf"
    original="$example" configured="$scratch/added.conf"
  fi

  step "the driver without kwelp-xconfig" 1 - - original "$refused_install" -- -U "$v1"
  # Installed all the same with --nodeps, the scriptlets warn and change nothing.
  step "the driver with --nodeps, without kwelp-xconfig" 0 - 1 original \
    "$driver: kwelp-xconfig is not installed; $conf left as it is
" -- -U --nodeps "$v1"
  if [ "$setup" = "no configuration" ]; then
    step "erase without kwelp-xconfig or the file" 0 - - none "" -- -e "$driver"
  else
    step "erase without kwelp-xconfig, never switched" 0 - - original "$no_tool_warning" \
      -- -e "$driver"
  fi
  step "install kwelp-xconfig" 0 "$tool_version" - original "" -- -U "$tool_rpm"
  step install 0 "$tool_version" 1 configured "" -- -U "$v1"
  step reinstall 0 "$tool_version" 1 configured "" -- -U --replacepkgs "$v1"
  step "upgrade to version 2" 0 "$tool_version" 2 configured "" -- -U "$v2"
  step "erase kwelp-xconfig under the driver" 1 "$tool_version" 2 configured "$refused_erase" \
    -- -e kwelp-xconfig
  step erase 0 "$tool_version" - original "" -- -e "$driver"
  step "install again" 0 "$tool_version" 2 configured "" -- -U "$v2"
  step "erase again" 0 "$tool_version" - original "" -- -e "$driver"
  [ ! -e "$state" ] || fail "the erase left $state"
  for cycle in 1 2 3 4 5 6 7 8 9 10; do
    step "install, cycle $cycle" 0 "$tool_version" 1 configured "" -- -U "$v1"
    step "erase, cycle $cycle" 0 "$tool_version" - original "" -- -e "$driver"
  done

  if [ "$setup" = "no configuration" ]; then
    # A file that the administrator deleted is not made again by a reinstall or an upgrade; the
    # erase has nothing to take out. An install after the erase is a first install again.
    step "install before the administrator deletes the file" 0 "$tool_version" 1 configured "" \
      -- -U "$v1"
    rm "$conf"
    step "reinstall after the administrator deleted the file" 0 "$tool_version" 1 none "" \
      -- -U --replacepkgs "$v1"
    step "upgrade after the administrator deleted the file" 0 "$tool_version" 2 none "" \
      -- -U "$v2"
    step "erase after the administrator deleted the file" 0 "$tool_version" - none "" \
      -- -e "$driver"
    # Without /etc/X11, the post-install scriptlet warns and leaves it missing.
    rmdir /etc/X11
    step "install without /etc/X11" 0 "$tool_version" 1 none \
      "$driver: there is no /etc/X11; $conf left as it is
" -- -U "$v1"
    [ ! -e /etc/X11 ] || fail "the install without /etc/X11 made it"
    step "erase without /etc/X11" 0 "$tool_version" - none "" -- -e "$driver"
    mkdir /etc/X11
    # A dangling link: the file is created where it points, and goes again, the link staying.
    ln -s kwelp.conf "$conf"
    step "install through a dangling link" 0 "$tool_version" 1 "$scratch/created.conf" "" \
      -- -U "$v1"
    [ -L "$conf" ] && cmp -s /etc/X11/kwelp.conf "$scratch/created.conf" ||
      fail "the install through a dangling link did not create the file it points to"
    step "erase through the link" 0 "$tool_version" - none "" -- -e "$driver"
    [ -L "$conf" ] && [ "$(readlink "$conf")" = kwelp.conf ] ||
      fail "the erase through the link did not leave the link"
    # A link to the administrator's file: the file is switched and switched back, never removed.
    cp "$example" /etc/X11/kwelp.conf
    run_rpm -U "$v1"
    [ -L "$conf" ] && cmp -s /etc/X11/kwelp.conf "$scratch/added.conf" ||
      fail "the install through a link did not switch the file it points to"
    run_rpm -e "$driver"
    [ -L "$conf" ] && cmp -s /etc/X11/kwelp.conf "$example" ||
      fail "the erase through a link did not give back the file it points to"
    rm -f "$conf" /etc/X11/kwelp.conf
    # A file that the package created and the administrator changed stays, without the switch;
    # without kwelp-xconfig, as it is.
    run_rpm -U "$v1"
    cp "$scratch/changed.conf" "$conf"
    step "erase after the administrator changed the file" 0 "$tool_version" - \
      "$scratch/changed-removed.conf" "" -- -e "$driver"
    rm "$conf"
    run_rpm -U "$v1"
    cp "$scratch/changed.conf" "$conf"
    run_rpm -e --nodeps kwelp-xconfig
    step "erase without kwelp-xconfig after the administrator changed the file" 0 - - \
      "$scratch/changed.conf" "$no_tool_warning" -- -e "$driver"
    rm "$conf"
    run_rpm -U "$tool_rpm"
  else
    # xorg.conf a directory: the post-install scriptlet fails with the tool's message, and rpm
    # warns, keeps the package installed and exits 0; the erase warns with the message and goes
    # on.
    rm "$conf"
    mkdir "$conf"
    add_message="$(kwelp-xconfig "$conf" "$conf" 2>&1)" && fail "the add accepted a directory"
    remove_message="$(kwelp-xconfig -r "$conf" "$conf" 2>&1)" && fail "-r accepted a directory"
    step "install onto a directory" 0 "$tool_version" 1 directory "$driver: $add_message
warning: %post($driver-1-1.noarch) scriptlet failed, exit status 1
" -- -U "$v1"
    step "erase with a directory" 0 "$tool_version" - directory \
      "$driver: $remove_message; $conf left as it is
" -- -e "$driver"
    rmdir "$conf"
    cp "$example" "$conf"
  fi

  # Both erased in one command: rpm erases the driver first, while kwelp-xconfig is there.
  run_rpm -U "$v1"
  step "erase both in one command" 0 - - original "" -- -e kwelp-xconfig "$driver"
  [ ! -e "$state" ] || fail "the erase of both left $state"
  run_rpm -U "$tool_rpm"
  # kwelp-xconfig erased first, as only --nodeps allows: the erase warns and leaves the file; a
  # file that the package created and nobody changed goes all the same.
  step "install before kwelp-xconfig goes" 0 "$tool_version" 1 configured "" -- -U "$v1"
  step "erase kwelp-xconfig with --nodeps" 0 - 1 configured "" -- -e --nodeps kwelp-xconfig
  if [ "$setup" = "no configuration" ]; then
    step "erase without kwelp-xconfig" 0 - - none "" -- -e "$driver"
  else
    step "erase without kwelp-xconfig" 0 - - configured "$no_tool_warning" -- -e "$driver"
  fi
  [ ! -e "$state" ] || fail "the erase without kwelp-xconfig left $state"
  [ "$(run_rpm -qa | sort)" = "$base-1-1.noarch" ] || fail "packages are left: $(run_rpm -qa)"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures checks failed" >&2
  exit 1
fi
EOF
status=0
unshare -m --propagation private bash "$scratch/walk.sh" || status=$?
snapshot >"$scratch/host-after.txt"
if ! diff "$scratch/host-before.txt" "$scratch/host-after.txt" >&2; then
  echo "FAILED: the host's paths above changed" >&2
  status=1
fi
if [ "$status" -eq 0 ]; then
  echo "Every step left the packages, the scriptlets' output and the file as expected"
fi
exit "$status"
