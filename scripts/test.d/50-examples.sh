step "examples: the C and the C++ program on a small file, and the C one against the install"
# Both programs of examples/ (built by the plain build) run in a scratch
# directory, where each leaves its logger.txt: it must stay empty. The C
# program reads its word from a pipe, the C++ one takes its arguments.
ex=$(mktemp -d)
printf '# sample\nname=[C0FFEE] owner=[x]\nneedle in a haystack\n' >"$ex/sample.txt"

# expect_lines OUTPUT LINE...: every LINE is a whole line of the file OUTPUT.
expect_lines() {
  local out=$1 line
  shift
  for line in "$@"; do
    if ! grep -qxF -- "$line" "$out"; then
      cat "$out" >&2
      echo "missing from the output above: [$line]" >&2
      return 1
    fi
  done
}

# run_example NAME OUTPUT CMD...: runs CMD in the scratch directory; it must
# exit 0 and leave an empty log.
run_example() {
  local name=$1 out=$2 rc=0
  shift 2
  (cd "$ex" && rm -f logger.txt && "$@") >"$out" 2>&1 || rc=$?
  if [ "$rc" -ne 0 ]; then
    cat "$out" >&2
    echo "$name exited with status $rc" >&2
    return 1
  fi
  if [ -s "$ex/logger.txt" ]; then
    cat "$ex/logger.txt" >&2
    echo "$name logged failures" >&2
    return 1
  fi
}

inspect_lines=("lines: 3" "characters: 54" "hashes: 1" 'word "needle": found'
  'field: "C0FFEE", 6 characters, 6 hexadecimal')
run_example inspect "$ex/inspect.out" sh -c "echo needle | '$B/test/examples/inspect' sample.txt"
expect_lines "$ex/inspect.out" "${inspect_lines[@]}"

run_example numbers "$ex/numbers.out" "$B/test/examples/numbers" 100000000 -150
expect_lines "$ex/numbers.out" "|          3 year(s)   |" "|         40 second(s) |" \
  "total: 100000000 s" "-----------------table-----------------" "da[1][2]=6" \
  "0101011011111111111111111111111111111111111111111111111111111111" \
  "back: -150, plus one: -149"

# The C program once more, built by a plain C compiler against the package
# that the install step put in $B/prefix, its input from a file.
flags=$(PKG_CONFIG_PATH="$B/prefix/lib/pkgconfig" pkg-config --cflags --libs --static basekit)
# shellcheck disable=SC2086  # the flags are words
quiet cc -std=c11 -Wall -Wextra -pedantic -Werror examples/inspect.c $flags -o "$ex/inspect-installed"
echo needle >"$ex/word.txt"
run_example inspect-installed "$ex/installed.out" sh -c "'$ex/inspect-installed' sample.txt <word.txt"
expect_lines "$ex/installed.out" "${inspect_lines[@]}"
rm -rf "$ex"
