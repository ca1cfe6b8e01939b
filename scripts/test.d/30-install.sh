step "install, and an outside project built against the package (C and C++)"
rm -rf "$B/prefix" "$B/consumer"
cmake --install "$B/test" --prefix "$B/prefix" >/dev/null
cmake -S tests/consumer -B "$B/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$B/prefix" >/dev/null
cmake --build "$B/consumer" >/dev/null
"$B/consumer/consumer_c"
"$B/consumer/consumer_cpp"
