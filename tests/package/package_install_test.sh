#!/usr/bin/env bash
# The Debian package installs what the program needs where it looks for it.
#   package_install_test.sh BUILD_DIR
set -euo pipefail
build="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB"; }
deb="$(ls "$scratch"/out/*.deb)"
[ "$(wc -l <<<"$deb")" -eq 1 ] || fail "one package expected, got: $deb"

info="$(dpkg-deb --info "$deb")"
grep -q "Package: corvane" <<<"$info" || fail "package name"
dpkg-deb -x "$deb" "$scratch/root"
root="$scratch/root"
for f in usr/bin/corvane-cli usr/lib/libdksrtkn.so usr/share/man/man1/corvane-cli.1 \
         usr/share/doc/corvane/examples/60-corvane-tool.rules \
         usr/share/bash-completion/completions/corvane-cli; do
  [ -e "$root/$f" ] || fail "$f missing"
done
if [ -e "$build/bin/corvane" ]; then
  for f in usr/bin/corvane usr/share/corvane/vtrhelp.hlp usr/share/corvane/vtr2help.hlp \
           usr/share/corvane/rpnhelp.hlp usr/share/corvane/maker.ini usr/share/corvane/DING.WAV \
           usr/share/corvane/DONG.WAV usr/share/applications/corvane.desktop \
           usr/share/icons/hicolor/scalable/apps/corvane.svg; do
    [ -e "$root/$f" ] || fail "$f missing"
  done
  grep -q '^Exec=corvane$' "$root/usr/share/applications/corvane.desktop" || fail "desktop Exec"
fi

# Nothing of the build folder may be needed: run from the scratch root only.
version="$(cd / && env -i PATH=/usr/bin:/bin "$root/usr/bin/corvane-cli" --version)" ||
  fail "corvane-cli --version did not run"
grep -q "^corvane-cli (.*) [0-9]*\.[0-9]*\.[0-9]*$" <<<"$version" || fail "version: $version"

# The installed command line finds the reader library in lib/: asking the reader on a device
# that does not exist fails for the device alone, not for a missing library.
set +e
err="$(cd / && env -i PATH=/usr/bin:/bin HOME="$scratch" XDG_CONFIG_HOME="$scratch/config" \
  "$root/usr/bin/corvane-cli" status --dk --device "$scratch/no-such-tty" 2>&1 >/dev/null)"
set -e
grep -q "no-such-tty: no serial key reader answers" <<<"$err" || fail "reader status: $err"
[ "$(wc -l <<<"$err")" -eq 1 ] || fail "reader library not found: $err"
echo "package installs and runs: $version"
