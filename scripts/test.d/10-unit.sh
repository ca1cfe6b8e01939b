step "plain build and unit tests"
configure "$B/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$B/test" -j "$JOBS"
ctest --test-dir "$B/test" -j "$JOBS" --output-on-failure
