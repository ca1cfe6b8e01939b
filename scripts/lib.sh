# Shared by the scripts: the Debian packages the build needs, installed when
# missing (as root) or named (otherwise).
set -euo pipefail

BASEKIT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

need_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
    echo "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "missing Debian packages: ${missing[*]}" >&2
    echo "install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
}

BUILD_PACKAGES=(cmake ninja-build g++ make pkg-config python3)
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev valgrind clang-format-14 python3)

configure() {  # configure BUILD_DIR [cmake args...]
  local dir=$1; shift
  cmake -S "$BASEKIT_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
}

quiet() {  # quiet CMD [args...]: runs CMD, showing its output only if it fails
  local log rc=0
  log=$(mktemp)
  "$@" >"$log" 2>&1 || rc=$?
  if [ "$rc" -ne 0 ]; then
    cat "$log" >&2
    echo "failed (status $rc): $*" >&2
  fi
  rm -f "$log"
  return "$rc"
}
