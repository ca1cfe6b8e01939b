step "ThreadSanitizer: the routines from several threads, each with its own last failure, into one log"
# tests/tsan builds the library and its program with -fsanitize=thread (gcc,
# whose runtime is libtsan2). Any report stops the run with status 66 and
# fails the step. Where the kernel randomises mappings more than this TSan
# runtime allows ("unexpected memory mapping"), the program runs again with
# address randomisation off.
need_packages libtsan2
quiet cmake -S tests/tsan -B "$B/tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
quiet cmake --build "$B/tsan" -j "$JOBS"
tsan_run() {
  TSAN_OPTIONS="halt_on_error=1 exitcode=66" "$@" >/dev/null 2>"$B/tsan/report.txt"
}
if ! tsan_run "$B/tsan/threads"; then
  if ! grep -q 'unexpected memory mapping' "$B/tsan/report.txt" ||
      ! tsan_run setarch "$(uname -m)" -R "$B/tsan/threads"; then
    cat "$B/tsan/report.txt" >&2
    echo "the ThreadSanitizer run failed" >&2
    exit 1
  fi
fi
