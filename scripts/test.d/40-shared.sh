step "shared library: the default build and its tests; install, outside programs, exported symbols"
# Every default but BUILD_SHARED_LIBS: the unit tests link the library's
# objects as a static archive and pass; the C header check and the demo run
# use the shared library itself.
quiet configure "$B/shared-default" -DBUILD_SHARED_LIBS=ON
quiet cmake --build "$B/shared-default" -j "$JOBS"
quiet ctest --test-dir "$B/shared-default" -j "$JOBS" --output-on-failure
for exe in c_headers_check basekit-demo; do
  needed=$(readelf -d "$(find "$B/shared-default" -name "$exe" -type f)" | grep NEEDED)
  if ! grep -qF '[libbasekit.so.' <<<"$needed"; then
    echo "$exe of the shared build does not load the shared library" >&2
    exit 1
  fi
done

# A debug build, whose std:: template instances are not inlined away and must
# not be exported all the same. Installed with absolute library and header
# dirs, which the CMake package and basekit.pc must carry as they stand.
P=$B/shared-prefix
rm -rf "$P" "$B/shared-consumer" "$B/shared-pkgconfig"
quiet configure "$B/shared" -DCMAKE_BUILD_TYPE=Debug -DBUILD_SHARED_LIBS=ON \
  -DBASEKIT_BUILD_TESTS=OFF -DBASEKIT_INSTALL_DEMO=ON -DCMAKE_INSTALL_PREFIX="$P" \
  -DCMAKE_INSTALL_LIBDIR="$P/lib" -DCMAKE_INSTALL_INCLUDEDIR="$P/include"
quiet cmake --build "$B/shared" -j "$JOBS"
quiet cmake --install "$B/shared"
so=$P/lib/libbasekit.so
soname=$(readelf -d "$so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
if ! [[ $soname =~ ^libbasekit\.so\.[0-9]+$ ]]; then
  echo "unexpected SONAME [$soname]" >&2
  exit 1
fi

quiet cmake -S tests/consumer -B "$B/shared-consumer" -G Ninja -DCMAKE_PREFIX_PATH="$P"
quiet cmake --build "$B/shared-consumer"
for exe in consumer_c consumer_cpp; do
  if ! readelf -d "$B/shared-consumer/$exe" | grep NEEDED | grep -qF "[$soname]"; then
    echo "$exe does not load $soname" >&2
    exit 1
  fi
  quiet "$B/shared-consumer/$exe"
done
mkdir -p "$B/shared-pkgconfig"
flags=$(PKG_CONFIG_PATH="$P/lib/pkgconfig" pkg-config --cflags --libs basekit)
# shellcheck disable=SC2086  # the flags are words
quiet cc -std=c11 -Wall -Wextra -pedantic -Werror tests/consumer/main.c $flags \
  -Wl,-rpath,"$P/lib" -o "$B/shared-pkgconfig/consumer_c"
quiet "$B/shared-pkgconfig/consumer_c"
# The demonstration program, installed on request, finds the library beside it.
quiet cmake -DDEMO="$P/bin/basekit-demo" -DWORKDIR="$B/shared/demo_run" -P tests/demo_check.cmake

# The library exports only what the installed headers declare.
declared=$(scripts/public-symbols "$P/include")
# The version nodes are absolute symbols of their own; names carry their version.
exported=$(nm -D --defined-only "$so" | awk '$2 != "A" {sub(/@.*/, "", $NF); print $NF}' |
  LC_ALL=C sort -u)
leaked=$(LC_ALL=C comm -13 <(echo "$declared") <(echo "$exported"))
if [ -n "$leaked" ]; then
  echo "exported by $soname but declared in no public header:" >&2
  echo "$leaked" >&2
  exit 1
fi
missing=$(LC_ALL=C comm -23 <(echo "$declared") <(echo "$exported"))
if [ -n "$missing" ]; then
  echo "declared in a public header but not exported by $soname:" $missing >&2
  exit 1
fi
