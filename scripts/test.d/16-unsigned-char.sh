step "unit tests with char unsigned (-funsigned-char), as on aarch64, on this processor"
configure "$B/unsigned-char" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS=-funsigned-char \
  -DCMAKE_CXX_FLAGS=-funsigned-char -DBASEKIT_BUILD_DEMO=OFF -DBASEKIT_BUILD_EXAMPLES=OFF
cmake --build "$B/unsigned-char" -j "$JOBS"
ctest --test-dir "$B/unsigned-char" -j "$JOBS" --output-on-failure
