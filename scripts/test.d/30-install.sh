step "install; outside programs via find_package (C, C++), pkg-config (C), add_subdirectory"
P=$B/prefix
rm -rf "$P" "$B/old-request" "$B/consumer" "$B/consumer-c" "$B/consumer-cxx" "$B/pkgconfig" "$B/subproject" \
  "$B/subproject-cxx" "$B/hpp-alone"
quiet cmake --install "$B/test" --prefix "$P"
# The library's install adds no program, and carries the licence.
if [ -e "$P/bin" ]; then
  echo "the install added programs: $(ls "$P/bin")" >&2
  exit 1
fi
cmp LICENSE "$P/share/doc/basekit/LICENSE"
# The manual pages: one per header, basekit(3), and one for each routine.
for page in basekit basekit-str str_search logger_on allocate_2D_uli; do
  if [ ! -s "$P/share/man/man3/$page.3" ]; then
    echo "the install has no manual page $page(3)" >&2
    exit 1
  fi
done

# The installed C++ layer compiles alone, strictly, with nothing included before it.
mkdir -p "$B/hpp-alone"
echo '#include <basekit/basekit.hpp>' >"$B/hpp-alone/alone.cpp"
quiet c++ -std=c++20 -Wall -Wextra -Werror -pedantic -I"$P/include" -c "$B/hpp-alone/alone.cpp" \
  -o "$B/hpp-alone/alone.o"
# Below C++20 it stops at once, saying what it needs.
if c++ -std=c++17 -I"$P/include" -c "$B/hpp-alone/alone.cpp" -o "$B/hpp-alone/alone17.o" \
    >"$B/hpp-alone/alone17.txt" 2>&1 ||
  [ "$(grep -c 'error:' "$B/hpp-alone/alone17.txt")" -ne 1 ] ||
  ! grep -qF 'needs C++20' "$B/hpp-alone/alone17.txt"; then
  cat "$B/hpp-alone/alone17.txt" >&2
  echo "<basekit/basekit.hpp> under C++17 does not stop with one error saying it needs C++20" >&2
  exit 1
fi

# find_package, in a C and C++ project, in a C-only one and in a C++-only one;
# the C++ programs get C++20 from the package alone.
quiet cmake -S tests/consumer -B "$B/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$P"
quiet cmake --build "$B/consumer"
quiet "$B/consumer/consumer_c"
quiet "$B/consumer/consumer_cpp"
quiet cmake -S tests/consumer -B "$B/consumer-c" -G Ninja -DCMAKE_PREFIX_PATH="$P" -DCONSUMER_CXX=OFF
quiet cmake --build "$B/consumer-c"
quiet "$B/consumer-c/consumer_c"
quiet cmake -S tests/consumer -B "$B/consumer-cxx" -G Ninja -DCMAKE_PREFIX_PATH="$P" -DCONSUMER_C=OFF
quiet cmake --build "$B/consumer-cxx"
quiet "$B/consumer-cxx/consumer_cpp"

# While 0.x a request for another minor version is refused (SameMinorVersion).
major=$(sed -n 's/^#define BASEKIT_VERSION_MAJOR //p' "$P/include/basekit/version.h")
minor=$(sed -n 's/^#define BASEKIT_VERSION_MINOR //p' "$P/include/basekit/version.h")
if [ "$major" -eq 0 ] && [ "$minor" -gt 0 ]; then
  mkdir -p "$B/old-request"
  printf 'cmake_minimum_required(VERSION 3.20)\nproject(old NONE)\nfind_package(basekit 0.%s CONFIG REQUIRED)\n' \
    "$((minor - 1))" >"$B/old-request/CMakeLists.txt"
  if cmake -S "$B/old-request" -B "$B/old-request/build" -DCMAKE_PREFIX_PATH="$P" >/dev/null 2>&1; then
    echo "find_package(basekit 0.$((minor - 1))) accepted the installed 0.$minor" >&2
    exit 1
  fi
fi

# pkg-config: a plain C compiler command line, static link.
mkdir -p "$B/pkgconfig"
flags=$(PKG_CONFIG_PATH="$P/lib/pkgconfig" pkg-config --cflags --libs --static basekit)
# shellcheck disable=SC2086  # the flags are words
quiet cc -std=c11 -Wall -Wextra -pedantic -Werror tests/consumer/main.c $flags -o "$B/pkgconfig/consumer_c"
quiet "$B/pkgconfig/consumer_c"

# A program with its own `logger` must fail to link with the static library,
# on the library's definition of that name.
# shellcheck disable=SC2086  # the flags are words
if cc -std=c11 tests/consumer/own_logger.c $flags -o "$B/pkgconfig/own_logger" \
    >"$B/pkgconfig/own_logger.txt" 2>&1; then
  echo "a program defining its own logger linked with the static library" >&2
  exit 1
fi
if ! grep -qF "multiple definition of \`logger'" "$B/pkgconfig/own_logger.txt"; then
  cat "$B/pkgconfig/own_logger.txt" >&2
  echo "own_logger.c failed to link, but not on the definition of logger" >&2
  exit 1
fi

# add_subdirectory from a C-only and from a C++-only parent project: the
# library only.
for lang in C CXX; do
  dir=$B/subproject$([ "$lang" = C ] || echo -cxx)
  quiet cmake -S tests/subproject -B "$dir" -G Ninja -DPARENT_LANGUAGE=$lang
  quiet cmake --build "$dir"
  quiet "$dir/parent"
  if [ -n "$(find "$dir" -name '*_test' -type f)" ]; then
    echo "the $lang parent project built tests of basekit" >&2
    exit 1
  fi
done

# CTest's BUILD_TESTING=OFF builds no tests, and is not an unused variable.
out=$(cmake -S . -B "$B/no-testing" -G Ninja -DBUILD_TESTING=OFF 2>&1)
tests=$(ctest --test-dir "$B/no-testing" -N)
targets=$(ninja -C "$B/no-testing" -t targets all)
if grep -q 'not used by the project' <<<"$out" || ! grep -qx 'Total Tests: 0' <<<"$tests" ||
  grep -qE '^(tests|fuzz)/' <<<"$targets"; then
  echo "$out" >&2
  echo "BUILD_TESTING=OFF still configured tests" >&2
  exit 1
fi

# Without GoogleTest the configure error says what to install and how to
# build without the tests.
rc=0
out=$(cmake -S . -B "$B/no-gtest" -G Ninja -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON 2>&1) || rc=$?
for phrase in "libgtest-dev libgmock-dev" "-DBASEKIT_BUILD_TESTS=OFF" "-DBUILD_TESTING=OFF"; do
  if [ "$rc" -eq 0 ] || ! grep -qF -- "$phrase" <<<"$(tr -s ' \n' ' ' <<<"$out")"; then
    echo "$out" >&2
    echo "the configure without GoogleTest does not say [$phrase]" >&2
    exit 1
  fi
done
