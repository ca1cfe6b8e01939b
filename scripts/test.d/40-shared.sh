step "shared library: build, install, an outside program, exported symbols"
P=$B/shared-prefix
rm -rf "$P" "$B/shared-consumer"
quiet configure "$B/shared" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_SHARED_LIBS=ON \
  -DBASEKIT_BUILD_TESTS=OFF
quiet cmake --build "$B/shared" -j "$JOBS"
quiet cmake --install "$B/shared" --prefix "$P"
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
if [ -x "$B/shared/basekit-demo" ]; then
  quiet cmake -DDEMO="$B/shared/basekit-demo" -DWORKDIR="$B/shared/demo_run" -P tests/demo_check.cmake
fi

# The library exports exactly what the installed headers declare.
diff=$(LC_ALL=C comm -3 <(scripts/public-symbols "$P/include") \
  <(nm -D --defined-only "$so" | awk '{print $NF}' | LC_ALL=C sort -u))
if [ -n "$diff" ]; then
  echo "declared in the headers but not exported (left), exported but not declared (right):" >&2
  echo "$diff" >&2
  exit 1
fi
