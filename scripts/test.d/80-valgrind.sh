# Every unit test program of the plain build, and every corpus replay, once
# under valgrind's memcheck: invalid reads and writes, uses of uninitialised
# values, leaks and descriptors left open at exit (other than those the
# program inherited) fail the step. The programs run in parallel.
step "valgrind memcheck over the unit tests and the corpus replays"
vg_dir=$B/valgrind
rm -rf "$vg_dir"
mkdir -p "$vg_dir"
vg_jobs=()
for src in tests/*_test.cpp; do
  vg_jobs+=("$B/test/tests/$(basename "$src" .cpp)")
done
for src in fuzz/*_fuzz.cpp; do
  [ -e "$src" ] || continue
  name=$(basename "$src" _fuzz.cpp)
  vg_jobs+=("$B/test/fuzz/replay_$name $BASEKIT_ROOT/fuzz/corpus/$name")
done
printf '%s\n' "${vg_jobs[@]}" | xargs -P "$JOBS" -I{} sh -c '
  set -- {}
  log="$0/$(basename "$1").txt"
  start=$(date +%s)
  # valgrind lists the descriptors open at exit, each with where it was
  # opened; one that the program opened is a lost descriptor, unless it is
  # one the harness keeps for the whole run (the replays send standard
  # output to a scratch file through bkscratch::StdoutFile).
  if valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect \
      --track-origins=yes --track-fds=yes --quiet --suppressions=scripts/valgrind.supp \
      --log-file="$log.vg" "$@" >"$log" 2>&1 &&
    awk "/Open file descriptor/ { if (d != \"\" && !keep) { print d; bad = 1 } d = \$0; keep = 0; next }
      /inherited from parent|bkscratch::StdoutFile/ { keep = 1 }
      END { if (d != \"\" && !keep) { print d; bad = 1 } exit bad }" "$log.vg"; then
    echo "ok      $(basename "$1") ($(( $(date +%s) - start )) s)"
  else
    echo "FAILED  $(basename "$1"): $log.vg"
    echo "$log" >>"$0/failed"
  fi' "$vg_dir"
if [ -e "$vg_dir/failed" ]; then
  while read -r log; do
    echo "== $log.vg"
    head -n 40 "$log.vg"
    echo "== $log (the program's output, last lines)"
    tail -n 15 "$log"
  done <"$vg_dir/failed"
  exit 1
fi
