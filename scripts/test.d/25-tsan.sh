step "ThreadSanitizer: the routines without state of their own from several threads"
# tests/tsan builds the library and its program with -fsanitize=thread (gcc,
# whose runtime is libtsan2). Any report stops the run with status 66.
need_packages libtsan2
quiet cmake -S tests/tsan -B "$B/tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
quiet cmake --build "$B/tsan" -j "$JOBS"
TSAN_OPTIONS="halt_on_error=1 exitcode=66 report_signal_unsafe=1" "$B/tsan/threads" >/dev/null
