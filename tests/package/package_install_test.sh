#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package installs what the program needs where it looks for it, passes lintian
# (every warning fixed or overridden with a reason), its desktop entry validates, and packing
# the same build twice gives the same bytes.
#   package_install_test.sh BUILD_DIR [release|sanitized] SOURCE_DIR HELP_FILE...
set -euo pipefail
build="$1"
kind="${2:-release}"
source_dir="$3"
help_files=("${@:4}")
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
[ "${#help_files[@]}" -gt 0 ] || fail "no help file names given"

# Packs the build into OUT_DIR; the time zone is the second argument, so that a file time
# taken from the clock or the local zone shows as a difference between two packings.
pack() {
  TZ="$2" cpack --config "$build/CPackConfig.cmake" -G DEB -B "$1" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB"; }
}
pack "$scratch/out" UTC
deb="$(ls "$scratch"/out/*.deb)"
[ "$(wc -l <<<"$deb")" -eq 1 ] || fail "one package expected, got: $deb"

# Reproducible: the same build packed again, later and in another time zone, is the same file.
pack "$scratch/again" Pacific/Chatham
cmp "$deb" "$scratch/again/$(basename "$deb")" || {
  diff <(dpkg-deb -c "$deb") <(dpkg-deb -c "$scratch/again/$(basename "$deb")") >&2 || true
  fail "packing the same build twice gave different packages"
}

# The file times and the changelog's date are the last commit's (or SOURCE_DATE_EPOCH).
epoch="${SOURCE_DATE_EPOCH:-$(git -C "$source_dir" log -1 --format=%ct)}"
stamp="$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M')"
if TZ=UTC dpkg-deb -c "$deb" | grep -v -F " $stamp " >&2; then
  fail "files above are not dated $stamp"
fi

info="$(dpkg-deb --info "$deb")"
grep -q "Package: corvane" <<<"$info" || fail "package name"
depends="$(dpkg-deb --field "$deb" Depends)"
# Computed from the programs' libraries, plus what they load at run time.
for d in libc6 libqt6widgets6 libqt6serialport6 qt6-qpa-plugins fonts-dejavu-core; do
  grep -qE "(^|, )$d( |,|$)" <<<"$depends" || fail "Depends lacks $d: $depends"
done
maintainer="$(dpkg-deb --field "$deb" Maintainer)"
if grep -q localhost <<<"$maintainer"; then fail "maintainer at localhost"; fi
[ "$(dpkg-deb --field "$deb" Recommends)" = bash-completion ] || fail "Recommends bash-completion"
[ "$(dpkg-deb --field "$deb" Suggests)" = xdg-utils ] || fail "Suggests xdg-utils"

dpkg-deb -x "$deb" "$scratch/root"
dpkg-deb -e "$deb" "$scratch/control"
root="$scratch/root"
for f in usr/bin/corvane-cli usr/lib/corvane/libdksrtkn.so usr/share/man/man1/corvane-cli.1.gz \
         usr/lib/udev/rules.d/60-corvane-tool.rules usr/share/doc/corvane/copyright \
         usr/share/doc/corvane/changelog.gz usr/share/lintian/overrides/corvane \
         usr/share/bash-completion/completions/corvane-cli usr/share/doc/corvane/key-format.md; do
  [ -e "$root/$f" ] || fail "$f missing"
done

# The changelog is the version built, for the distribution targeted, dated from the commit.
version_built="$(dpkg-deb --field "$deb" Version)"
changelog="$(zcat "$root/usr/share/doc/corvane/changelog.gz")"
[ "$(head -n 1 <<<"$changelog")" = "corvane ($version_built) bookworm; urgency=medium" ] ||
  fail "changelog heading: $(head -n 1 <<<"$changelog")"
[ "$(tail -n 1 <<<"$changelog")" = " -- $maintainer  $(LC_ALL=C date -u -R -d "@$epoch")" ] ||
  fail "changelog trailer: $(tail -n 1 <<<"$changelog")"

# The copyright names Corvane's licence and the notices of what is built into the programs.
copyright="$root/usr/share/doc/corvane/copyright"
for part in 'License: GPL-3.0+' '/usr/share/common-licenses/GPL-3' 'Files: /usr/include/CLI/*' \
            'License: BSD-3-clause' 'Niels Lohmann' 'Sebastien Rombauts' 'License: Expat'; do
  grep -qF "$part" "$copyright" || fail "copyright lacks $part"
done
# The help's pointer to the format description is the installed file.
(cd / && env -i PATH=/usr/bin:/bin "$root/usr/bin/corvane-cli" help export) |
  tr '\n' ' ' | tr -s ' ' | grep -qF /usr/share/doc/corvane/key-format.md ||
  fail "corvane-cli help export does not name the installed key-format.md"
[ ! -e "$root/usr/lib/libdksrtkn.so" ] || fail "the reader library is in the public library folder"
if [ -e "$build/bin/corvane" ]; then
  for f in usr/bin/corvane "${help_files[@]/#/usr/share/corvane/}" usr/share/corvane/maker.ini \
           usr/share/corvane/DING.WAV \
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
  lintian --fail-on error,warning -I -E --pedantic "$deb" >"$scratch/lintian.log" 2>&1 ||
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
  # The help names every value of /comm, the search among ports 1 to 4 too.
  (cd / && env -i PATH=/usr/bin:/bin "$root/usr/bin/corvane" --help) |
    grep -qF -- "-1 searches ports 1 to 4" || fail "corvane --help lacks /comm=-1"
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
