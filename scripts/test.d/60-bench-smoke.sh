step "benchmark suite, smoke run with tiny operands"
# The benchmark script's own smoke run: every benchmark once on tiny operands,
# the whole-process comparisons on small files (when hyperfine is there), the
# report, and the README's table against docs/benchmarks.md.
bash "$BASEKIT_ROOT/scripts/bench" --smoke >"$B/bench-smoke.txt" 2>&1 \
  || { tail -n 40 "$B/bench-smoke.txt"; false; }
grep -E 'targets met|skipped' "$B/bench-smoke.txt" || true
