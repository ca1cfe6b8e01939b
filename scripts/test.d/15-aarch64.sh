step "aarch64: the library, the unit tests and the examples cross-built, and run under qemu-user"
# The toolchain file names the emulator, which CTest puts before each test
# program. The library alone is also built by Clang for aarch64.
need_architecture arm64
need_packages g++-aarch64-linux-gnu qemu-user-static libgtest-dev:arm64 libgmock-dev:arm64
configure "$B/aarch64" -DCMAKE_TOOLCHAIN_FILE="$BASEKIT_ROOT/cmake/aarch64-linux-gnu.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$B/aarch64" -j "$JOBS"
ctest --test-dir "$B/aarch64" -j "$JOBS" --output-on-failure
source scripts/examples.sh
ex=$(mktemp -d)
check_examples "$ex" "$B/aarch64/examples" qemu-aarch64-static -L /usr/aarch64-linux-gnu
rm -rf "$ex"

configure "$B/aarch64-clang" -DCMAKE_TOOLCHAIN_FILE="$BASEKIT_ROOT/cmake/aarch64-linux-gnu.cmake" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DBASEKIT_BUILD_TESTS=OFF -DBASEKIT_BUILD_DEMO=OFF
cmake --build "$B/aarch64-clang" -j "$JOBS"
