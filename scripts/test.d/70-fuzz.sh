# The seed corpora already replayed through every fuzz target in the plain and
# the sanitizer builds (ctest: fuzz_replay_*). Here each libFuzzer target runs
# briefly, all of them in parallel.
step "libFuzzer targets, 10 s each"
"$BASEKIT_ROOT/scripts/fuzz" "10"
