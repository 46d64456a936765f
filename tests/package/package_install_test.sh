#!/usr/bin/env bash
# The Debian package installs what the program needs where it looks for it, passes lintian
# (every warning fixed or overridden with a reason), and its desktop entry validates.
#   package_install_test.sh BUILD_DIR [release|sanitized]
set -euo pipefail
build="$1"
kind="${2:-release}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB"; }
deb="$(ls "$scratch"/out/*.deb)"
[ "$(wc -l <<<"$deb")" -eq 1 ] || fail "one package expected, got: $deb"

info="$(dpkg-deb --info "$deb")"
grep -q "Package: corvane" <<<"$info" || fail "package name"
depends="$(dpkg-deb --field "$deb" Depends)"
# Computed from the programs' libraries, plus what they load at run time.
for d in libc6 libqt6widgets6 libqt6serialport6 qt6-qpa-plugins fonts-dejavu-core; do
  grep -qE "(^|, )$d( |,|$)" <<<"$depends" || fail "Depends lacks $d: $depends"
done
if grep -q localhost <<<"$(dpkg-deb --field "$deb" Maintainer)"; then fail "maintainer at localhost"; fi

dpkg-deb -x "$deb" "$scratch/root"
dpkg-deb -e "$deb" "$scratch/control"
root="$scratch/root"
for f in usr/bin/corvane-cli usr/lib/corvane/libdksrtkn.so usr/share/man/man1/corvane-cli.1.gz \
         usr/lib/udev/rules.d/60-corvane-tool.rules usr/share/doc/corvane/copyright \
         usr/share/doc/corvane/changelog.gz usr/share/lintian/overrides/corvane \
         usr/share/bash-completion/completions/corvane-cli; do
  [ -e "$root/$f" ] || fail "$f missing"
done
[ ! -e "$root/usr/lib/libdksrtkn.so" ] || fail "the reader library is in the public library folder"
if [ -e "$build/bin/corvane" ]; then
  for f in usr/bin/corvane usr/share/corvane/vtrhelp.hlp usr/share/corvane/vtr2help.hlp \
           usr/share/corvane/rpnhelp.hlp usr/share/corvane/maker.ini usr/share/corvane/DING.WAV \
           usr/share/corvane/DONG.WAV usr/share/applications/corvane.desktop \
           usr/share/icons/hicolor/scalable/apps/corvane.svg usr/share/man/man1/corvane.1.gz \
           usr/bin/corvane-devsim usr/share/man/man1/corvane-devsim.1.gz; do
    [ -e "$root/$f" ] || fail "$f missing"
  done
  grep -q '^Exec=corvane$' "$root/usr/share/applications/corvane.desktop" || fail "desktop Exec"
  desktop-file-validate "$root/usr/share/applications/corvane.desktop" ||
    fail "desktop-file-validate"
fi

# The udev rule gives the tool to the user at the seat and to dialout.
rule="$(grep -v '^#' "$root/usr/lib/udev/rules.d/60-corvane-tool.rules")"
for part in 'ATTRS{idVendor}=="10c4"' 'ATTRS{idProduct}=="849c"' 'TAG+="uaccess"' \
            'GROUP="dialout"'; do
  grep -qF "$part" <<<"$rule" || fail "udev rule lacks $part"
done

# The maintainer scripts reload udev's rules where udev runs, and do nothing elsewhere (a
# chroot, a container): a stand-in udevadm records what they ask.
mkdir -p "$scratch/fakebin"
printf '#!/bin/sh\necho "$@" >>"%s"\n' "$scratch/udevadm.log" >"$scratch/fakebin/udevadm"
chmod +x "$scratch/fakebin/udevadm"
for script in postinst postrm; do
  [ -x "$scratch/control/$script" ] || fail "$script missing or not executable"
done
PATH="$scratch/fakebin:$PATH" sh "$scratch/control/postinst" configure || fail "postinst exit"
PATH="$scratch/fakebin:$PATH" sh "$scratch/control/postrm" remove || fail "postrm exit"
if [ -d /run/udev ]; then
  grep -q "control --reload-rules" "$scratch/udevadm.log" || fail "postinst did not reload udev"
else
  [ ! -e "$scratch/udevadm.log" ] || fail "udevadm called without udev: $(cat "$scratch/udevadm.log")"
fi

# lintian: no errors, no warnings (the overrides file explains each one it hides).
if [ "$kind" = sanitized ]; then
  echo "lintian skipped: a package of the sanitizer build is never shipped"
elif command -v lintian >/dev/null; then
  lintian --fail-on error,warning --info "$deb" >"$scratch/lintian.log" 2>&1 ||
    { cat "$scratch/lintian.log" >&2; fail "lintian"; }
  cat "$scratch/lintian.log"
else
  fail "lintian is not installed (scripts/common.sh installs it)"
fi

# Nothing of the build folder may be needed: run from the scratch root only.
version="$(cd / && env -i PATH=/usr/bin:/bin "$root/usr/bin/corvane-cli" --version)" ||
  fail "corvane-cli --version did not run"
grep -q "^corvane-cli (.*) [0-9]*\.[0-9]*\.[0-9]*$" <<<"$version" || fail "version: $version"
if [ -e "$root/usr/bin/corvane" ]; then
  (cd / && env -i PATH=/usr/bin:/bin "$root/usr/bin/corvane" --version >/dev/null) ||
    fail "corvane --version did not run"
  # Without a display: one line and exit 1, not Qt's abort.
  set +e
  err="$(cd / && env -i PATH=/usr/bin:/bin HOME="$scratch" "$root/usr/bin/corvane" 2>&1)"
  status=$?
  set -e
  [ "$status" -eq 1 ] && [ "$(wc -l <<<"$err")" -eq 1 ] ||
    fail "installed corvane without a display: exit $status: $err"
fi

# The installed command line finds the reader library in lib/corvane/: asking the reader on a
# device that does not exist fails for the device alone, not for a missing library.
set +e
err="$(cd / && env -i PATH=/usr/bin:/bin HOME="$scratch" XDG_CONFIG_HOME="$scratch/config" \
  "$root/usr/bin/corvane-cli" status --dk --device "$scratch/no-such-tty" 2>&1 >/dev/null)"
set -e
grep -q "no-such-tty: no serial key reader answers" <<<"$err" || fail "reader status: $err"
[ "$(wc -l <<<"$err")" -eq 1 ] || fail "reader library not found: $err"
echo "package installs and runs: $version"
