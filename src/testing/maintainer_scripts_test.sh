#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds a driver package around the maintainer-script snippets (examples/maintainer-scripts), at
# version 1 and 2, depending on kwelp-xconfig, and takes it through what a machine does with it:
# install, reinstall, upgrade, remove, install again, purge, ten installs and removals, and last
# the driver removed, kwelp-xconfig purged and the driver purged. It does so once on a machine
# whose /etc/X11/xorg.conf is the example configuration and once on one without the file, and
# after every step checks dpkg's state of the driver package and the file byte for byte. On the
# way it also deletes the file as an administrator would, removes /etc/X11, and takes
# kwelp-xconfig away before the driver, where the scripts must warn and go on.
#
# It installs and purges packages and changes /etc/X11, so it runs only as root and only when
# KWELP_XCONFIG_PACKAGE names the kwelp-xconfig .deb to install (the package's own maintainer
# scripts and dependencies are part of what is tested); it reports itself skipped otherwise. On
# any exit it purges both packages and puts back what /etc/X11 held.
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
for command in dpkg dpkg-deb dpkg-query; do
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

for package in kwelp-xconfig "$driver"; do
  if [ "$(package_state "$package")" != unknown ]; then
    echo "$package is installed; the test would purge it" >&2
    exit 1
  fi
done
if [ -e "$x11_aside" ]; then
  echo "$x11_aside exists: an earlier run did not finish" >&2
  exit 1
fi

scratch="$(mktemp -d)"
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
  if [ -d "$x11_aside" ]; then
    rm -rf /etc/X11
    mv "$x11_aside" /etc/X11
  fi
  if [ -n "$saved_conf" ]; then
    cp -a "$saved_conf" "$conf"
  else
    rm -f "$conf"
  fi
  rm -rf "$scratch"
}
trap restore EXIT

# The files the tool itself writes: the example switched to kwelp, and a created file.
"$tool" "$example" "$scratch/added.conf"
"$tool" -c "$scratch/created.conf"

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
# Runs dpkg with the arguments after "--", shows its output only when it fails, and then checks
# the driver's state and the file: "configured", "original", or "none" for no file.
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
check() {
  local name="$1" want_state="$2" want_file="$3" have_state
  have_state="$(package_state "$driver")"
  if [ "$have_state" != "$want_state" ]; then
    echo "FAILED: $name: the driver package is $have_state, not $want_state" >&2
    failures=$((failures + 1))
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

declare -A files
v1="$scratch/driver-1.deb" v2="$scratch/driver-2.deb"
for setup in "the example configuration" "no configuration"; do
  echo "--- With $setup"
  if [ "$setup" = "no configuration" ]; then
    rm -f "$conf"
    files=([original]="" [configured]="$scratch/created.conf" [none]="")
  else
    cp "$example" "$conf"
    files=([original]="$example" [configured]="$scratch/added.conf" [none]="")
  fi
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
  fi

  if [ "$setup" = "the example configuration" ]; then
    # With kwelp-xconfig gone before the driver, as only a forced removal leaves it, the prerm
    # warns and leaves the file as it is.
    step "install before kwelp-xconfig goes" ii configured -- --install "$v1"
    dpkg --force-depends --purge kwelp-xconfig >/dev/null 2>&1
    step "remove without kwelp-xconfig" rc configured -- --remove "$driver"
    if ! grep -q "kwelp-xconfig is not installed" "$scratch/dpkg.log"; then
      echo "FAILED: the removal without kwelp-xconfig did not warn" >&2
      failures=$((failures + 1))
    fi
    cp "$example" "$conf"
    dpkg --install "$KWELP_XCONFIG_PACKAGE" >/dev/null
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
