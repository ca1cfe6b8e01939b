step "source layout (clang-format-14)"
quiet scripts/format --check
