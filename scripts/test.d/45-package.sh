step "Debian packages: ABI against the last release, symbol versions, manual pages, hardening, lintian, an outside build"
# scripts/package builds libbasekit0, libbasekit-dev and the debug symbols;
# they are unpacked into a scratch tree, never into the machine's /usr.
need_packages lintian devscripts abigail-tools binutils man-db
scripts/package >"$B/package.out" 2>&1 || { cat "$B/package.out" >&2; exit 1; }
mapfile -t debs < <(grep -E '\.d?deb$' "$B/package.out")
R=$B/debroot
rm -rf "$R" "$B/deb-consumer" "$B/deb-examples" "$B/deb-pkgconfig"
for d in "${debs[@]}"; do
  dpkg-deb -x "$d" "$R"
done
ma=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
so=$(readlink -f "$R/usr/lib/$ma/libbasekit.so")

# The ABI first, whose message names what to mend.
scripts/check-abi "$so" "$R/usr/lib/debug"

# Every exported symbol carries a version of cmake/basekit.map.
unversioned=$(readelf --dyn-syms -W "$so" |
  awk '$1 ~ /^[0-9]+:$/ && $7 != "UND" && $5 != "LOCAL" && $8 !~ /^BASEKIT_[0-9.]+$/ &&
    $8 !~ /@@?BASEKIT_[0-9]+\.[0-9]+$/ {print $8}')
if [ -n "$unversioned" ]; then
  echo "exported without a BASEKIT_ version:" $unversioned >&2
  exit 1
fi

# Every exported symbol has its manual page, and basekit(3) is there.
exported=$(nm -D --defined-only "$so" | awk '$2 != "A" {sub(/@.*/, "", $NF); print $NF}')
# shellcheck disable=SC2086  # the names are words
if ! MANPATH=$R/usr/share/man man -w 3 basekit $exported >/dev/null 2>"$B/man-missing.txt"; then
  sed -n 's/^No manual entry for \([^ ]*\).*/\1: exported but without a manual page; its header needs the comment right above its declaration/p' \
    "$B/man-missing.txt" >&2
  exit 1
fi

# Hardened with dpkg-buildflags' flags (Debian 12's give no control-flow
# protection), stripped, its debug symbols in the dbgsym package.
quiet hardening-check --nocfprotection "$so"
sections=$(readelf -S -W "$so")
if grep -qE '\.(symtab|debug_info)\b' <<<"$sections" || ! grep -qF .gnu_debuglink <<<"$sections"; then
  echo "$so is not stripped, or has no debug link" >&2
  exit 1
fi
build_id=$(readelf -n "$so" | sed -n 's/^ *Build ID: *//p')
if ! readelf -S -W "$R/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug" |
    grep -qF .debug_info; then
  echo "the dbgsym package holds no debug information for build ID $build_id" >&2
  exit 1
fi

# lintian: no error, no warning (nor any override).
if ! lintian --fail-on error,warning "${debs[@]}" >"$B/lintian.txt" 2>&1; then
  cat "$B/lintian.txt" >&2
  exit 1
fi

# Outside programs against the unpacked tree: the CMake package in a C and
# C++ project, the packaged examples (which ask for this version), and
# pkg-config with a plain C compiler.
export LD_LIBRARY_PATH=$R/usr/lib/$ma
quiet cmake -S tests/consumer -B "$B/deb-consumer" -G Ninja -DCMAKE_PREFIX_PATH="$R/usr"
quiet cmake --build "$B/deb-consumer"
quiet "$B/deb-consumer/consumer_c"
quiet "$B/deb-consumer/consumer_cpp"
quiet cmake -S "$R/usr/share/doc/libbasekit-dev/examples" -B "$B/deb-examples" -G Ninja \
  -DCMAKE_PREFIX_PATH="$R/usr"
quiet cmake --build "$B/deb-examples"
quiet sh -c "cd '$B/deb-examples' && echo needle | ./inspect CMakeCache.txt >/dev/null"
mkdir -p "$B/deb-pkgconfig"
flags=$(PKG_CONFIG_PATH="$R/usr/lib/$ma/pkgconfig" pkg-config --define-variable=prefix="$R/usr" \
  --cflags --libs basekit)
# shellcheck disable=SC2086  # the flags are words
quiet cc -std=c11 -Wall -Wextra -pedantic -Werror tests/consumer/main.c $flags \
  -o "$B/deb-pkgconfig/consumer_c"
quiet "$B/deb-pkgconfig/consumer_c"
unset LD_LIBRARY_PATH
if ! grep -qx 'prefix=/usr' "$R/usr/lib/$ma/pkgconfig/basekit.pc"; then
  echo "the packaged basekit.pc does not have the prefix /usr" >&2
  exit 1
fi
