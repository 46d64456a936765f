# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by scripts/run, scripts/test, scripts/bench and scripts/fuzz: Debian packages, the
# build, and progress lines while they work. Sourced, not run.

CORVANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CORVANE_BUILD="${CORVANE_BUILD:-$CORVANE_ROOT/build}"
# The compiler cache names the tree's files relative to the build folder, so that another
# clone of the tree (a second checkout, a fresh clone for a check) reuses what one compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$CORVANE_ROOT}"

# What building and running the programs needs, and jq, with which the README's walk-through
# changes exported keys.
CORVANE_BUILD_PACKAGES=(
  cmake g++ make ccache pkg-config gzip
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-multimedia-dev libgl-dev qt6-qpa-plugins
  fonts-dejavu-core fonts-liberation2 jq
  libcli11-dev nlohmann-json3-dev libsqlite3-dev libsqlitecpp-dev libpqxx-dev
)
# What the tests, the benchmarks and the fuzz build need besides: GoogleTest and Google
# Benchmark, pdftotext for printed pages, Xvfb for the desktop tests, clang with libFuzzer,
# dpkg-dev, lintian, desktop-file-utils and man-db (man --warnings) for the Debian package test.
CORVANE_TEST_PACKAGES=(
  libgtest-dev googletest libbenchmark-dev
  poppler-utils xvfb xauth openbox xdotool x11-utils imagemagick
  clang libclang-rt-14-dev
  dpkg-dev lintian desktop-file-utils man-db postgresql
)

# Prints a stage of the work, so a long first run shows where it is.
stage() {
  echo "== $*"
}

# Shows a percentage read from the lines of a long command: on a terminal as one line that
# counts up, elsewhere (a log, CI) a line at every tenth. Every line also goes to LOG.
#   some-command | show_percent LOG LABEL AWK_STATEMENTS
# AWK_STATEMENTS set `pct` (0 to 100) from a line that tells the progress ($0).
show_percent() {
  local tty=0
  [ -t 1 ] && tty=1
  awk -v logfile="$1" -v label="$2" -v tty="$tty" '
    BEGIN { last = -1 }
    {
      print >> logfile; fflush(logfile)
      pct = -1
      '"$3"'
      # Several targets each count from their own start: only a new highest value is shown.
      if (pct <= last) next
      if (tty) { printf "\r   %s %3d%%", label, pct; fflush() }
      else if (int(pct / 10) > (last < 0 ? -1 : int(last / 10))) {
        printf "   %s %3d%%\n", label, pct; fflush()
      }
      last = pct
    }
    END { if (tty && last >= 0) printf "\n" }'
}

# Installs the packages of the lists named (default: both) that are missing.
#   ensure_packages [build] [test]
ensure_packages() {
  local lists=("$@")
  [ ${#lists[@]} -gt 0 ] || lists=(build test)
  local wanted=() missing=() p l
  for l in "${lists[@]}"; do
    case "$l" in
      build) wanted+=("${CORVANE_BUILD_PACKAGES[@]}") ;;
      test) wanted+=("${CORVANE_TEST_PACKAGES[@]}") ;;
    esac
  done
  for p in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  stage "Installing ${#missing[@]} Debian packages and what they need: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "Run as root to install the packages above." >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  local log
  log="$(mktemp)"
  echo "   reading the package lists"
  if ! apt-get update -qq >>"$log" 2>&1; then
    cat "$log" >&2
    exit 1
  fi
  # apt reports its progress on APT::Status-Fd as "dlstatus:N:PERCENT:..." (download) and
  # "pmstatus:PACKAGE:PERCENT:..." (unpacking and setting up).
  # Downloading counts as the first half, unpacking and setting up as the second.
  { apt-get install -y -q --no-install-recommends -o APT::Status-Fd=3 "${missing[@]}" \
      3>&1 1>>"$log" 2>&1 || echo "apt-failed:$?"; } |
    show_percent "$log" "downloading and installing:" '
      split($0, f, ":")
      if (f[1] == "dlstatus") pct = int(f[3] / 2)
      else if (f[1] == "pmstatus") pct = 50 + int(f[3] / 2)'
  if grep -q '^apt-failed:' "$log"; then
    tail -n 30 "$log" >&2
    echo "Installing the packages failed; the whole output is in $log" >&2
    exit 1
  fi
  rm -f "$log"
}

# The display the window program would open on, or nothing.
has_display() {
  [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]
}

# Configures CORVANE_BUILD. Options given as FRESH apply to a new build folder; options given
# after "--" also to an existing one whose cache holds another value.
#   configure_corvane [FRESH_OPTION...] [-- ENFORCED_OPTION...]
configure_corvane() {
  local fresh=() enforced=() seen=0 o
  for o in "$@"; do
    if [ "$o" = "--" ]; then seen=1; continue; fi
    if [ "$seen" -eq 0 ]; then fresh+=("$o"); else enforced+=("$o"); fi
  done
  local launcher=()
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  mkdir -p "$CORVANE_BUILD"
  local log="$CORVANE_BUILD/last-configure.log"
  local cache="$CORVANE_BUILD/CMakeCache.txt"
  local run=()
  if [ ! -f "$cache" ]; then
    stage "Configuring the build in $CORVANE_BUILD"
    run=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "${fresh[@]}" "${enforced[@]}")
  else
    local name value
    for o in "${enforced[@]}"; do
      name="${o#-D}"; value="${name#*=}"; name="${name%%=*}"
      if ! grep -qE "^${name}:[A-Z]+=${value}\$" "$cache"; then run+=("$o"); fi
    done
    [ ${#run[@]} -gt 0 ] || return 0
    stage "Configuring $CORVANE_BUILD again with ${run[*]}"
  fi
  if ! cmake -S "$CORVANE_ROOT" -B "$CORVANE_BUILD" "${run[@]}" >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
  fi
}

# Builds the named targets of CORVANE_BUILD, or all of them, showing the build's percentage.
#   build_targets [TARGET...]
build_targets() {
  local log="$CORVANE_BUILD/last-build.log"
  : >"$log"
  local what="everything"
  local args=()
  if [ $# -gt 0 ]; then
    what="$*"
    args=(--target "$@")
  fi
  stage "Building $what in $CORVANE_BUILD (the first build takes a while; log: $log)"
  local failed="$CORVANE_BUILD/.build-failed"
  rm -f "$failed"
  { cmake --build "$CORVANE_BUILD" --parallel "$(nproc)" "${args[@]}" 2>&1 || touch "$failed"; } |
    show_percent "$log" "built" '
      if (match($0, /^\[ *[0-9]+%\]/)) pct = substr($0, RSTART + 1, RLENGTH - 3) + 0'
  if [ -e "$failed" ]; then
    rm -f "$failed"
    grep -E "error|Error" "$log" | head -n 40 >&2
    echo "Build failed; the whole output is in $log" >&2
    exit 1
  fi
}

# Configures (once) and builds everything; arguments are extra cmake options for the first
# configuration.
build_corvane() {
  configure_corvane "$@"
  build_targets
}
