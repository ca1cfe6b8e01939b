step "install; outside programs via find_package (C, C++), pkg-config (C), add_subdirectory"
P=$B/prefix
rm -rf "$P" "$B/consumer" "$B/consumer-c" "$B/pkgconfig" "$B/subproject" "$B/hpp-alone"
quiet cmake --install "$B/test" --prefix "$P"

# The installed C++ layer compiles alone, strictly, with nothing included before it.
mkdir -p "$B/hpp-alone"
echo '#include <basekit/basekit.hpp>' >"$B/hpp-alone/alone.cpp"
quiet c++ -std=c++20 -Wall -Wextra -Werror -pedantic -I"$P/include" -c "$B/hpp-alone/alone.cpp" \
  -o "$B/hpp-alone/alone.o"

# find_package, in a C and C++ project and in a C-only one.
quiet cmake -S tests/consumer -B "$B/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$P"
quiet cmake --build "$B/consumer"
quiet "$B/consumer/consumer_c"
quiet "$B/consumer/consumer_cpp"
quiet cmake -S tests/consumer -B "$B/consumer-c" -G Ninja -DCMAKE_PREFIX_PATH="$P" -DCONSUMER_CXX=OFF
quiet cmake --build "$B/consumer-c"
quiet "$B/consumer-c/consumer_c"

# pkg-config: a plain C compiler command line, static link.
mkdir -p "$B/pkgconfig"
flags=$(PKG_CONFIG_PATH="$P/lib/pkgconfig" pkg-config --cflags --libs --static basekit)
# shellcheck disable=SC2086  # the flags are words
quiet cc -std=c11 -Wall -Wextra -pedantic -Werror tests/consumer/main.c $flags -o "$B/pkgconfig/consumer_c"
quiet "$B/pkgconfig/consumer_c"

# add_subdirectory from a parent project: the library only.
quiet cmake -S tests/subproject -B "$B/subproject" -G Ninja
quiet cmake --build "$B/subproject"
quiet "$B/subproject/parent_c"
if [ -n "$(find "$B/subproject" -name '*_test' -type f)" ]; then
  echo "the parent project built tests of basekit" >&2
  exit 1
fi
