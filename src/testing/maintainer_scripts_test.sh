#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds a driver package around the maintainer-script snippets (examples/maintainer-scripts), at
# version 1 and 2, depending on kwelp-xconfig, and takes it through what a machine does with it:
# install, reinstall, upgrade, remove, install again, purge, ten installs and removals, and last
# the driver removed, kwelp-xconfig purged and the driver purged. It does so once on a machine
# whose /etc/X11/xorg.conf is the example configuration and once on one without the file, and
# after every step checks dpkg's state of the driver package and the file byte for byte. On the
# way it also deletes the file and writes one of its own as an administrator would, deletes a
# line of the tool's section, removes /etc/X11, puts a link and a directory at xorg.conf, and
# takes kwelp-xconfig away before the driver, where the scripts must warn and go on. Before all
# that, in a mount namespace of its own, it runs each script without a package name, where it
# must stop before it touches anything.
#
# It installs and purges packages and changes /etc/X11, so it runs only as root and only when
# KWELP_XCONFIG_PACKAGE names the kwelp-xconfig .deb to install (the package's own maintainer
# scripts and dependencies are part of what is tested); it reports itself skipped otherwise. On
# any exit it purges both packages, installs kwelp-xconfig again where it was installed at the
# start, and puts back what /etc/X11 held.
#
#   maintainer_scripts_test.sh TOOL SCRIPTS_DIR EXAMPLE_CONF
#
# TOOL is a kwelp-xconfig that writes the expected files.
set -euo pipefail

skipped=77
if [ "$#" -ne 3 ]; then
  echo "usage: $0 TOOL SCRIPTS_DIR EXAMPLE_CONF" >&2
  exit 2
fi
tool="$1" scripts="$2" example="$3"
if [ -z "${KWELP_XCONFIG_PACKAGE:-}" ]; then
  echo "Skipped: it installs packages and changes /etc/X11/xorg.conf; set KWELP_XCONFIG_PACKAGE" \
    "to a kwelp-xconfig .deb to run it"
  exit "$skipped"
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "Skipped: dpkg needs root"
  exit "$skipped"
fi
for command in dpkg dpkg-deb dpkg-query unshare cmp; do
  if ! command -v "$command" >/dev/null; then
    echo "Skipped: $command is missing"
    exit "$skipped"
  fi
done

driver=kwelp-xconfig-test-driver
conf=/etc/X11/xorg.conf
state="/var/lib/$driver"
# /etc/X11 while a step runs without it: beside it, so that putting it back is a rename.
x11_aside=/etc/X11.kwelp-xconfig-test

# dpkg's state of a package: ii, rc, or unknown when dpkg has no record of it.
package_state() {
  local status
  status="$(dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null)" || status=""
  status="${status%% *}"
  case "$status" in
  "" | un | pn) echo unknown ;;
  *) echo "$status" ;;
  esac
}

if [ "$(package_state "$driver")" != unknown ]; then
  echo "$driver is installed; the test would purge it" >&2
  exit 1
fi
# Where kwelp-xconfig is installed (as for Debian's installed-package tests), it is purged for the
# test and installed again from KWELP_XCONFIG_PACKAGE at the end.
tool_was_installed=""
case "$(package_state kwelp-xconfig)" in
unknown) ;;
ii) tool_was_installed=yes ;;
*)
  echo "kwelp-xconfig is half installed; the test would purge it" >&2
  exit 1
  ;;
esac
if [ -e "$x11_aside" ]; then
  echo "$x11_aside exists: an earlier run did not finish" >&2
  exit 1
fi

scratch="$(mktemp -d)"
# Where a link at xorg.conf leads.
link_target=/etc/X11/xorg.conf.kwelp-xconfig-test
saved_conf=""
if [ -e "$conf" ]; then
  saved_conf="$scratch/saved-xorg.conf"
  cp -a "$conf" "$saved_conf"
fi
restore() {
  if ! dpkg --purge "$driver" >/dev/null 2>&1; then
    # Scripts that fail would keep the driver installed for good: give it scripts that do not.
    for script in prerm postrm; do
      printf '#!/bin/sh\nexit 0\n' >"/var/lib/dpkg/info/$driver.$script"
    done
    dpkg --purge "$driver" >/dev/null 2>&1 || true
  fi
  dpkg --purge kwelp-xconfig >/dev/null 2>&1 || true
  if [ -n "$tool_was_installed" ]; then
    dpkg --install "$KWELP_XCONFIG_PACKAGE" >/dev/null 2>&1 || true
  fi
  if [ -d "$x11_aside" ]; then
    rm -rf /etc/X11
    mv "$x11_aside" /etc/X11
  fi
  rm -f "$link_target"
  rm -rf "$conf"
  if [ -n "$saved_conf" ]; then
    cp -a "$saved_conf" "$conf"
  fi
  rm -rf "$scratch"
}
trap restore EXIT

# The files the tool itself writes: the example switched to kwelp, and a created file. And the
# switched example without the mark line of the tool's kwelp section, as an administrator may
# leave it, with what the remove mode makes of it: korrindal's section back, the kwelp section
# kept as a section of the administrator's.
"$tool" "$example" "$scratch/added.conf"
"$tool" -c "$scratch/created.conf"
sed '0,/^#kwelp_SECTION_ADDED$/{/^#kwelp_SECTION_ADDED$/d}' "$scratch/added.conf" \
  >"$scratch/unmarked-added.conf"
"$tool" -r "$scratch/unmarked-added.conf" "$scratch/unmarked.conf"
# Only now: TOOL may be the installed one.
if [ -n "$tool_was_installed" ]; then
  dpkg --purge kwelp-xconfig >/dev/null
fi

# The driver package at each version, its scripts copied with their modes as committed.
for version in 1 2; do
  root="$scratch/driver-$version"
  mkdir -p "$root/DEBIAN"
  cp -p "$scripts/postinst" "$scripts/prerm" "$scripts/postrm" "$root/DEBIAN/"
  cat >"$root/DEBIAN/control" <<EOF
Package: $driver
Version: $version
Architecture: all
Maintainer: kwelp-xconfig maintainers <kwelp-xconfig@example.org>
Depends: kwelp-xconfig
Description: test package whose maintainer scripts run kwelp-xconfig
EOF
  dpkg-deb --root-owner-group --build "$root" "$scratch/driver-$version.deb" >/dev/null
done

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
# Runs dpkg with the arguments after "--", shows its output only when it fails, and then checks
# the driver's state and the file: one of the names in "files", such as "configured",
# "original", or "none" for no file, or "directory".
step() {
  local name="$1" want_state="$2" want_file="$3"
  shift 4
  if ! dpkg "$@" >"$scratch/dpkg.log" 2>&1; then
    cat "$scratch/dpkg.log" >&2
    echo "FAILED: $name: dpkg $* failed" >&2
    exit 1
  fi
  check "$name" "$want_state" "$want_file"
}
# The same for a dpkg run that must fail.
failing_step() {
  local name="$1" want_state="$2" want_file="$3"
  shift 4
  if dpkg "$@" >"$scratch/dpkg.log" 2>&1; then
    fail "$name: dpkg $* succeeded"
  fi
  check "$name" "$want_state" "$want_file"
}
# Checks that the last dpkg run printed the line $2 whole.
printed() {
  if ! grep -qxF -- "$2" "$scratch/dpkg.log"; then
    cat "$scratch/dpkg.log" >&2
    fail "$1: dpkg's output lacks the line: $2"
  fi
}
check() {
  local name="$1" want_state="$2" want_file="$3" have_state
  have_state="$(package_state "$driver")"
  if [ "$have_state" != "$want_state" ]; then
    echo "FAILED: $name: the driver package is $have_state, not $want_state" >&2
    failures=$((failures + 1))
  fi
  if [ "$want_file" = directory ]; then
    if [ -L "$conf" ] || [ ! -d "$conf" ]; then
      fail "$name: $conf is not the directory it was"
    fi
    return
  fi
  if [ "$want_file" = switched ]; then
    # Switched by the add mode from a file with a kwelp section of its own: korrindal's section
    # retired, the tool's class there, and one kwelp section.
    if ! grep -qx '#kwelp_SECTION_COMMENTED_OUT' "$conf" ||
      ! grep -qx $'\tIdentifier\t"kwelp touchpad"' "$conf" ||
      grep -qx $'\tDriver[ \t]*"korrindal"' "$conf" ||
      [ "$(grep -cx $'\tDriver[ \t]*"kwelp"' "$conf")" -ne 1 ]; then
      fail "$name: $conf is not switched to kwelp"
    fi
    return
  fi
  local expected="${files[$want_file]}"
  if [ -z "$expected" ]; then
    if [ -e "$conf" ]; then
      echo "FAILED: $name: $conf exists" >&2
      failures=$((failures + 1))
    fi
  elif ! cmp -s "$expected" "$conf"; then
    echo "FAILED: $name: $conf is not the $want_file file" >&2
    failures=$((failures + 1))
  fi
}

# Each script run by something other than dpkg, without a package name or with one that is a
# path, stops with a failure before it touches anything: the postrm's purge would otherwise
# remove /var/lib itself. Run where a scratch /var/lib and /etc/X11 stand in for the machine's.
for run in "postinst configure" "prerm remove" "postrm purge"; do
  script="${run% *}" argument="${run#* }"
  for name in unset "" / ../lib x/.. ..; do
    # shellcheck disable=SC2016 # the script's own variables
    if ! unshare --mount --propagation private sh -c '
      script="$1" name="$2" argument="$3"
      mount -t tmpfs tmpfs /var/lib && mount -t tmpfs tmpfs /etc/X11 || exit 3
      mkdir /var/lib/kept && touch /var/lib/kept/file
      if [ "$name" = unset ]; then
        unset DPKG_MAINTSCRIPT_PACKAGE
      else
        export DPKG_MAINTSCRIPT_PACKAGE="$name"
      fi
      status=0
      "$script" "$argument" "" >/dev/null 2>&1 || status=$?
      [ "$status" -ne 0 ] && [ -f /var/lib/kept/file ] &&
        [ "$(ls -A /var/lib)" = kept ] && [ -z "$(ls -A /etc/X11)" ]
    ' sh "$scripts/$script" "$name" "$argument"; then
      fail "$run with DPKG_MAINTSCRIPT_PACKAGE $name: it did not stop first"
    fi
  done
done

declare -A files
v1="$scratch/driver-1.deb" v2="$scratch/driver-2.deb"
for setup in "the example configuration" "no configuration"; do
  echo "--- With $setup"
  if [ "$setup" = "no configuration" ]; then
    rm -f "$conf"
    files=([original]="" [configured]="$scratch/created.conf")
  else
    cp "$example" "$conf"
    files=([original]="$example" [configured]="$scratch/added.conf")
  fi
  files+=([none]="" [example]="$example" [added]="$scratch/added.conf"
    [created]="$scratch/created.conf" [unmarked]="$scratch/unmarked.conf")
  dpkg --install "$KWELP_XCONFIG_PACKAGE" >/dev/null

  step install ii configured -- --install "$v1"
  step reinstall ii configured -- --install "$v1"
  step "upgrade to version 2" ii configured -- --install "$v2"
  step remove rc original -- --remove "$driver"
  step "install again" ii configured -- --install "$v2"
  step purge unknown original -- --purge "$driver"
  if [ -e "$state" ]; then
    echo "FAILED: the purge left $state" >&2
    failures=$((failures + 1))
  fi
  for cycle in 1 2 3 4 5 6 7 8 9 10; do
    step "install, cycle $cycle" ii configured -- --install "$v1"
    step "remove, cycle $cycle" rc original -- --remove "$driver"
  done

  if [ "$setup" = "no configuration" ]; then
    # A file that the administrator deleted is not made again, by an upgrade or a later install.
    step "install before the administrator deletes the file" ii configured -- --install "$v1"
    rm "$conf"
    step "upgrade after the administrator deleted the file" ii none -- --install "$v2"
    step "remove after the administrator deleted the file" rc none -- --remove "$driver"
    step "install after the administrator deleted the file" ii none -- --install "$v1"
    step "purge after the administrator deleted the file" unknown none -- --purge "$driver"
    # Without /etc/X11, the postinst warns and leaves it missing.
    mv /etc/X11 "$x11_aside"
    step "install without /etc/X11" ii none -- --install "$v1"
    if ! grep -q "there is no /etc/X11" "$scratch/dpkg.log" || [ -e /etc/X11 ]; then
      echo "FAILED: the install without /etc/X11 did not warn, or made it" >&2
      failures=$((failures + 1))
    fi
    step "purge without /etc/X11" unknown none -- --purge "$driver"
    mv "$x11_aside" /etc/X11

    # A file of the administrator's, written after the package's removal took away the one it had
    # created, is theirs: once they delete it, an upgrade does not write one.
    step "install before the package's removal" ii configured -- --install "$v1"
    step "removal that takes the created file away" rc none -- --remove "$driver"
    cp "$example" "$conf"
    step "install on the administrator's file" ii added -- --install "$v1"
    rm "$conf"
    step "upgrade after the administrator deleted their file" ii none -- --install "$v2"
    step "purge after the administrator deleted their file" unknown none -- --purge "$driver"

    # A link at xorg.conf that leads to no file yet: the file is created where it leads, and the
    # removal and the purge take that file away and keep the link.
    ln -s "$link_target" "$conf"
    link_kept() {
      if [ "$(readlink "$conf")" != "$link_target" ]; then
        fail "$1: $conf is no longer the link to $link_target"
      elif [ "$2" = without ] && [ -e "$link_target" ]; then
        fail "$1: $link_target is still there"
      fi
    }
    step "install through a link" ii configured -- --install "$v1"
    link_kept "install through a link" with
    step "remove through a link" rc none -- --remove "$driver"
    link_kept "remove through a link" without
    step "install again through a link" ii configured -- --install "$v2"
    step "purge through a link" unknown none -- --purge "$driver"
    link_kept "purge through a link" without
    # A link to a file that was there before: the file is switched and switched back, and stays.
    cp "$example" "$link_target"
    step "install through a link to a file" ii added -- --install "$v1"
    step "remove through a link to a file" rc example -- --remove "$driver"
    step "purge through a link to a file" unknown example -- --purge "$driver"
    link_kept "purge through a link to a file" with
    rm -f "$conf" "$link_target"

    # A file the package created that nobody changed goes at the purge, even where kwelp-xconfig
    # went first and the removal could not take the switch out.
    step "install before kwelp-xconfig goes" ii configured -- --install "$v1"
    dpkg --force-depends --remove kwelp-xconfig >/dev/null 2>&1
    step "remove without kwelp-xconfig" rc configured -- --remove "$driver"
    step "purge without kwelp-xconfig" unknown none -- --purge "$driver"
    # Changed since, it stays.
    dpkg --install "$KWELP_XCONFIG_PACKAGE" >/dev/null
    step "install again before kwelp-xconfig goes" ii configured -- --install "$v1"
    dpkg --force-depends --remove kwelp-xconfig >/dev/null 2>&1
    echo "# the administrator's line" >>"$conf"
    cp "$conf" "$scratch/changed.conf"
    files[changed]="$scratch/changed.conf"
    step "remove without kwelp-xconfig, the file changed" rc changed -- --remove "$driver"
    step "purge without kwelp-xconfig, the file changed" unknown changed -- --purge "$driver"
    rm "$conf"
    dpkg --install "$KWELP_XCONFIG_PACKAGE" >/dev/null

    # A directory at xorg.conf: the install fails with the tool's message; the removal and the
    # purge pass it on as a warning and go on.
    mkdir "$conf"
    added_message="$(kwelp-xconfig "$conf" "$conf" 2>&1)" || true
    removed_message="$(kwelp-xconfig -r "$conf" "$conf" 2>&1)" || true
    failing_step "install with a directory at $conf" iF directory -- --install "$v1"
    printed "install with a directory at $conf" "$driver: $added_message"
    step "remove with a directory at $conf" rc directory -- --remove "$driver"
    printed "remove with a directory at $conf" "$driver: $removed_message; $conf left as it is"
    step "purge with a directory at $conf" unknown directory -- --purge "$driver"
    rmdir "$conf"
  fi

  if [ "$setup" = "the example configuration" ]; then
    # With kwelp-xconfig gone before the driver, as only a forced removal leaves it, the prerm
    # warns and leaves the file as it is.
    step "install before kwelp-xconfig goes" ii configured -- --install "$v1"
    dpkg --force-depends --purge kwelp-xconfig >/dev/null 2>&1
    step "remove without kwelp-xconfig" rc configured -- --remove "$driver"
    printed "remove without kwelp-xconfig" "$driver: kwelp-xconfig is not installed (to take the\
 switch out, install kwelp-xconfig again and run kwelp-xconfig -r $conf $conf); $conf left as\
 it is"
    step "purge without kwelp-xconfig" unknown configured -- --purge "$driver"
    cp "$example" "$conf"
    dpkg --install "$KWELP_XCONFIG_PACKAGE" >/dev/null

    # The administrator deletes the mark line of the tool's kwelp section. The removal keeps that
    # section as theirs and puts korrindal's back; the next install completes the switch with
    # that section: korrindal's retired, the class back, no second kwelp section.
    step "install before the mark line goes" ii configured -- --install "$v1"
    cp "$scratch/unmarked-added.conf" "$conf"
    step "remove after the mark line went" rc unmarked -- --remove "$driver"
    step "install after the mark line went" ii switched -- --install "$v1"
    step "remove again after the mark line went" rc unmarked -- --remove "$driver"
    cp "$example" "$conf"
  fi

  step "install before the last removal" ii configured -- --install "$v1"
  step "remove the driver package" rc original -- --remove "$driver"
  dpkg --purge kwelp-xconfig >/dev/null
  if [ "$(package_state kwelp-xconfig)" != unknown ]; then
    echo "FAILED: kwelp-xconfig was not purged" >&2
    failures=$((failures + 1))
  fi
  check "purge kwelp-xconfig" rc original
  step "purge the driver package" unknown original -- --purge "$driver"
  if [ -e "$state" ]; then
    echo "FAILED: the purge left $state" >&2
    failures=$((failures + 1))
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "$failures checks failed" >&2
  exit 1
fi
echo "Every step left the package's state and the file as expected"
