# Shared by the test steps: the two programs of examples/ run in a scratch
# directory, where each leaves its logger.txt: it must stay empty. The C
# program reads its word from a pipe, the C++ one takes its arguments.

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

# run_example DIR NAME OUTPUT CMD...: runs CMD in the scratch directory DIR;
# it must exit 0 and leave an empty log.
run_example() {
  local dir=$1 name=$2 out=$3 rc=0
  shift 3
  (cd "$dir" && rm -f logger.txt && "$@") >"$out" 2>&1 || rc=$?
  if [ "$rc" -ne 0 ]; then
    cat "$out" >&2
    echo "$name exited with status $rc" >&2
    return 1
  fi
  if [ -s "$dir/logger.txt" ]; then
    cat "$dir/logger.txt" >&2
    echo "$name logged failures" >&2
    return 1
  fi
}

INSPECT_LINES=("lines: 3" "characters: 54" "hashes: 1" 'word "needle": found'
  'field: "C0FFEE", 6 characters, 6 hexadecimal')

# check_examples DIR BIN [RUNNER...]: runs the programs built in BIN (each
# through RUNNER, an emulator, when given) on a small file in the scratch
# directory DIR and checks their output.
check_examples() {
  local dir=$1 bin=$2
  shift 2
  printf '# sample\nname=[C0FFEE] owner=[x]\nneedle in a haystack\n' >"$dir/sample.txt"
  run_example "$dir" inspect "$dir/inspect.out" sh -c 'echo needle | "$@" sample.txt' sh "$@" \
    "$bin/inspect"
  expect_lines "$dir/inspect.out" "${INSPECT_LINES[@]}"
  run_example "$dir" numbers "$dir/numbers.out" "$@" "$bin/numbers" 100000000 -150
  expect_lines "$dir/numbers.out" "|          3 year(s)   |" "|         40 second(s) |" \
    "total: 100000000 s" "-----------------table-----------------" "da[1][2]=6" \
    "0101011011111111111111111111111111111111111111111111111111111111" \
    "back: -150, plus one: -149"
}
