step "examples: the C and the C++ program on a small file, and the C one against the install"
source scripts/examples.sh
ex=$(mktemp -d)
check_examples "$ex" "$B/test/examples"

# The C program once more, built by a plain C compiler against the package
# that the install step put in $B/prefix, its input from a file.
flags=$(PKG_CONFIG_PATH="$B/prefix/lib/pkgconfig" pkg-config --cflags --libs --static basekit)
# shellcheck disable=SC2086  # the flags are words
quiet cc -std=c11 -Wall -Wextra -pedantic -Werror examples/inspect.c $flags -o "$ex/inspect-installed"
echo needle >"$ex/word.txt"
run_example "$ex" inspect-installed "$ex/installed.out" sh -c "'$ex/inspect-installed' sample.txt <word.txt"
expect_lines "$ex/installed.out" "${INSPECT_LINES[@]}"
rm -rf "$ex"
