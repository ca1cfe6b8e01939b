// numbers: a duration, a small matrix and an integer's bit cells, in C++.
//
//   numbers [SECONDS [INTEGER]]      (defaults: 100000000 and -150)
//
// Prints SECONDS as years, months, days, hours, minutes and seconds in a box,
// lists a 2 x 3 table, and converts INTEGER to its 64 two's-complement cells,
// adds one to them and converts both back. Exits 0 when everything worked;
// any failure is also described in ./logger.txt.
#include <basekit/basekit.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::strtod(argv[1], nullptr) : 100000000.0;
  const int64_t value = argc > 2 ? std::strtoll(argv[2], nullptr, 10) : -150;
  logger_on();  // from here on failures are logged to ./logger.txt
  int status = 0;

  // tim: split, print, add back up.
  t_time* t = time_create_structure();
  time_format(seconds, t);
  time_display(t);
  std::printf("total: %.0f s\n", time_second(t));
  if (t != nullptr)
    time_destroy_structure(t);
  else
    status = 1;

  // ptrop: a descriptor owns a zero-filled 2 x 3 array; one call releases both.
  t_2Di* m = create_2D_i(2, 3);
  if (m != nullptr && m->da != nullptr) {
    for (uint64_t i = 0; i < m->x; ++i)
      for (uint64_t j = 0; j < m->y; ++j) m->da[i][j] = static_cast<int>((i + 1) * (j + 1));
    displayda_2D_i(m, "table");
  } else {
    status = 1;
  }
  if (m != nullptr) destroy_2D_i(m);

  // crypt: cell 0 is the least significant; bit_display prints cell 0 first.
  uint64_t l = 0;
  uint64_t l1 = 0;
  t_bit* b = dec_to_bin(value, &l);
  t_bit* one = dec_to_bin(1, &l1);
  t_bit* sum = b != nullptr && one != nullptr ? bit_add(b, l, one, l1) : nullptr;
  if (sum != nullptr) {
    std::printf("cells of %" PRId64 ":", value);
    bit_display(b, l);
    std::printf("\nback: %" PRId64 ", plus one: %" PRId64 "\n", bin_to_dec(b, l),
                bin_to_dec(sum, l));
    if (bin_to_dec(b, l) != value) status = 1;
    bit_destroy(sum);
  } else {
    status = 1;
  }
  if (one != nullptr) bit_destroy(one);
  if (b != nullptr) bit_destroy(b);

  logger_off();
  return status;
}
