# Shared by scripts/run and scripts/test: Debian packages and the build.
# Sourced, not run.

CORVANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CORVANE_BUILD="${CORVANE_BUILD:-$CORVANE_ROOT/build}"

CORVANE_PACKAGES=(
  cmake g++ make ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-multimedia-dev libgl-dev
  libgtest-dev googletest libbenchmark-dev
  fonts-dejavu-core fonts-liberation2 poppler-utils xvfb xauth
  libcli11-dev nlohmann-json3-dev libsqlite3-dev libsqlitecpp-dev
  clang libclang-rt-14-dev
)

ensure_packages() {
  local missing=()
  local p
  for p in "${CORVANE_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "Run as root to install the packages above." >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Configures (once) and builds CORVANE_BUILD; arguments are extra cmake options for the
# first configuration.
build_corvane() {
  local launcher=()
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  mkdir -p "$CORVANE_BUILD"
  local log="$CORVANE_BUILD/last-build.log"
  : >"$log"
  # Quiet unless something goes wrong: the whole output stays in the log.
  if [ ! -f "$CORVANE_BUILD/CMakeCache.txt" ]; then
    echo "Configuring and building Corvane in $CORVANE_BUILD ..."
    if ! cmake -S "$CORVANE_ROOT" -B "$CORVANE_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        "${launcher[@]}" "$@" >>"$log" 2>&1; then
      cat "$log" >&2
      exit 1
    fi
  fi
  if ! cmake --build "$CORVANE_BUILD" --parallel "$(nproc)" >>"$log" 2>&1; then
    grep -E "error|Error" "$log" | head -n 40 >&2
    echo "Build failed; the whole output is in $log" >&2
    exit 1
  fi
}
