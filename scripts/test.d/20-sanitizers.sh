step "AddressSanitizer + UndefinedBehaviorSanitizer build and unit tests"
configure "$B/asan" -DCMAKE_BUILD_TYPE=Debug -DBASEKIT_SANITIZE=ON
cmake --build "$B/asan" -j "$JOBS"
ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$B/asan" -j "$JOBS" --output-on-failure
