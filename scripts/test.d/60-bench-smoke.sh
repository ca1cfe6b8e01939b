step "benchmark suite, smoke run with tiny operands"
# Builds the suite as scripts/bench does and runs every benchmark once on tiny
# operands, so that the suite and its report keep working.
need_packages python3
configure "$B/bench" -DCMAKE_BUILD_TYPE=Release -DBASEKIT_BUILD_BENCH=ON -DBASEKIT_BUILD_TESTS=OFF \
  -DBASEKIT_BUILD_DEMO=OFF -DBASEKIT_BUILD_EXAMPLES=OFF -DBASEKIT_INSTALL=OFF
cmake --build "$B/bench" --target basekit-bench -j "$JOBS" >/dev/null
BASEKIT_BENCH_SCALE=4096 "$B/bench/bench/basekit-bench" --benchmark_min_time=0.002 \
  --benchmark_out="$B/bench/smoke.json" --benchmark_out_format=json >"$B/bench/smoke.txt" 2>&1 \
  || { tail -n 30 "$B/bench/smoke.txt"; false; }
/usr/bin/python3 bench/report.py "$B/bench/smoke.json" --require-all >/dev/null
