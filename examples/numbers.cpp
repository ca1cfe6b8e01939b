// numbers: a duration, a small matrix and an integer's bit cells, in C++.
//
//   numbers [SECONDS [INTEGER]]      (defaults: 100000000 and -150)
//
// Prints SECONDS as years, months, days, hours, minutes and seconds in a box,
// lists a 2 x 3 table, and converts INTEGER to its 64 two's-complement cells,
// adds one to them and converts both back. Exits 0 when everything worked;
// any failure is also described in ./logger.txt. Every result is held by a
// handle of <basekit/basekit.hpp>, which releases it.
#include <basekit/basekit.hpp>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::strtod(argv[1], nullptr) : 100000000.0;
  const int64_t value = argc > 2 ? std::strtoll(argv[2], nullptr, 10) : -150;
  const basekit::log_scope log;  // failures are logged to ./logger.txt until the end
  int status = 0;

  // tim: split, print, add back up.
  const basekit::duration t = basekit::make_duration(seconds);
  basekit::display(t);
  std::printf("total: %.0f s\n", basekit::seconds(t));
  if (!t) status = 1;

  // ptrop: a descriptor owns a zero-filled 2 x 3 array.
  auto m = basekit::zeros_descriptor<int>(2, 3);
  if (m) {
    for (uint64_t i = 0; i < m.x(); ++i)
      for (uint64_t j = 0; j < m.y(); ++j) m.row(i)[j] = static_cast<int>((i + 1) * (j + 1));
    basekit::display(m, "table");
  } else {
    status = 1;
  }

  // crypt: cell 0 is the least significant; display prints cell 0 first.
  const basekit::bits b = basekit::dec_to_bin(value);
  const basekit::bits sum = basekit::add(b, basekit::dec_to_bin(1));
  if (sum) {
    std::printf("cells of %" PRId64 ":", value);
    basekit::display(b);
    std::printf("\nback: %" PRId64 ", plus one: %" PRId64 "\n", basekit::bin_to_dec(b),
                basekit::bin_to_dec(sum));
    if (basekit::bin_to_dec(b) != value) status = 1;
  } else {
    status = 1;
  }
  return status;
}
