// Binary words against native 64-bit arithmetic: dec_to_binw, binw_add,
// binw_not, binw_1_complement, binw_z_fill, str_to_binw, binw_create,
// binw_create_random and binw_display on words of 0 to 256 cells, whose
// values are held as four 64-bit limbs and combined with the processor's own
// addition, NOT and negation (carried from limb to limb), then cut to the
// word's length. Missing operands give their lines and null.
//
// Input: two signed 64-bit values, two word lengths (0..256) with four limbs
// each, an offset (0..300), a length for the random word, a selector, then
// text for str_to_binw.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "basekit/crypt.h"
#include "fuzz_support.h"

namespace {

constexpr int kLimbs = 4;  // words of up to 256 cells

struct Num {
  uint64_t w[kLimbs];
};

// The low `l` bits of n.
Num cut(Num n, uint64_t l) {
  for (int k = 0; k < kLimbs; ++k) {
    const uint64_t lo = 64 * static_cast<uint64_t>(k);
    if (l <= lo)
      n.w[k] = 0;
    else if (l - lo < 64)
      n.w[k] &= (uint64_t{1} << (l - lo)) - 1;
  }
  return n;
}

Num add(const Num& a, const Num& b) {
  Num s{};
  uint64_t carry = 0;
  for (int k = 0; k < kLimbs; ++k) {
    const uint64_t t = a.w[k] + b.w[k];
    s.w[k] = t + carry;
    carry = (t < a.w[k]) | (s.w[k] < t);
  }
  return s;
}

Num bit_not(const Num& a) {
  Num r{};
  for (int k = 0; k < kLimbs; ++k) r.w[k] = ~a.w[k];
  return r;
}

Num negate(const Num& a) { return add(bit_not(a), Num{{1, 0, 0, 0}}); }

Num of_int(int64_t v) { return Num{{static_cast<uint64_t>(v), 0, 0, 0}}; }

std::string show(const Num& n) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%016llx %016llx %016llx %016llx",
                static_cast<unsigned long long>(n.w[3]), static_cast<unsigned long long>(n.w[2]),
                static_cast<unsigned long long>(n.w[1]), static_cast<unsigned long long>(n.w[0]));
  return buf;
}

// A word of exactly l cells (its block of exactly that size) holding n.
class Word {
 public:
  Word(const Num& n, uint64_t l) : w_{nullptr, l} {
    w_.v = static_cast<t_bit*>(std::malloc(l == 0 ? 1 : l * sizeof(t_bit)));
    if (w_.v == nullptr) std::abort();
    for (uint64_t i = 0; i < l; ++i) w_.v[i] = static_cast<t_bit>(n.w[i / 64] >> (i % 64) & 1);
  }
  ~Word() { std::free(w_.v); }
  Word(const Word&) = delete;
  Word& operator=(const Word&) = delete;
  const t_binw* get() const { return &w_; }

 private:
  t_binw w_;
};

// The value of the first `l` (at most 256) cells of a record; every cell must
// be 0 or 1.
Num value(const t_binw* w, uint64_t l, const std::string& what) {
  BKFUZZ_CHECK(w != nullptr && w->v != nullptr, what + ": no cells");
  BKFUZZ_CHECK(l <= 64 * kLimbs, what + ": too many cells to read");
  Num n{};
  for (uint64_t i = 0; i < l; ++i) {
    BKFUZZ_CHECK(w->v[i] <= 1, what + ": cell " + std::to_string(i));
    n.w[i / 64] |= static_cast<uint64_t>(w->v[i]) << (i % 64);
  }
  return n;
}

void expect(const t_binw* w, uint64_t l, const Num& want, const std::string& what) {
  BKFUZZ_CHECK(w != nullptr, what + ": null record");
  BKFUZZ_CHECK(w->l == l,
               what + ": length " + std::to_string(w->l) + ", want " + std::to_string(l));
  const Num got = value(w, l, what);
  const Num cut_want = cut(want, l);
  if (std::memcmp(got.w, cut_want.w, sizeof got.w) != 0)
    bkfuzz::Fail(__FILE__, __LINE__, what.c_str(),
                 "\n  got:  " + show(got) + "\n  want: " + show(cut_want));
}

std::string line(const char* fmt, int err) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, std::strerror(err));
  return buf;
}

// Native arithmetic on plain integers through their 64-cell words.
void check_integers(int64_t x, int64_t y) {
  t_binw* a = dec_to_binw(x);
  t_binw* b = dec_to_binw(y);
  expect(a, 64, of_int(x), "dec_to_binw");
  BKFUZZ_CHECK(bin_to_dec(a->v, a->l) == x, "bin_to_dec(dec_to_binw(x))");
  t_binw* s = binw_add(a, b);
  expect(s, 64, of_int(static_cast<int64_t>(static_cast<uint64_t>(x) + static_cast<uint64_t>(y))),
         "binw_add of integers");
  BKFUZZ_CHECK(bin_to_dec(s->v, s->l) ==
                   static_cast<int64_t>(static_cast<uint64_t>(x) + static_cast<uint64_t>(y)),
               "bin_to_dec of a sum");
  t_binw* n = binw_not(a);
  expect(n, 64, of_int(~x), "binw_not of an integer");
  t_binw* c = binw_1_complement(a);
  expect(c, 64, of_int(static_cast<int64_t>(0 - static_cast<uint64_t>(x))),
         "binw_1_complement of an integer");
  binw_destroy(c);
  binw_destroy(n);
  binw_destroy(s);
  binw_destroy(b);
  binw_destroy(a);
}

// Words of any length up to 256 cells.
void check_words(const Num& na, uint64_t la, const Num& nb, uint64_t lb, uint64_t offset) {
  const Num a = cut(na, la), b = cut(nb, lb);
  const Word wa(a, la), wb(b, lb);
  const uint64_t longer = la > lb ? la : lb;

  t_binw* r = binw_add(wa.get(), wb.get());
  expect(r, longer, add(a, b), "binw_add");
  binw_destroy(r);
  r = binw_add(wb.get(), wa.get());
  expect(r, longer, add(a, b), "binw_add, operands exchanged");
  binw_destroy(r);

  r = binw_not(wa.get());
  expect(r, la, bit_not(a), "binw_not");
  binw_destroy(r);

  // Up to 64 cells the complement fills 64 cells; its first la are the
  // la-cell complement. Longer words are complemented over their own cells.
  r = binw_1_complement(wa.get());
  expect(r, la, negate(a), "binw_1_complement");
  if (la <= 64) {
    const Num all = value(r, 64, "binw_1_complement, 64 cells");
    BKFUZZ_CHECK(all.w[0] == 0 - a.w[0], "binw_1_complement over 64 cells");
  }
  binw_destroy(r);

  r = binw_z_fill(wa.get(), offset);
  expect(r, la, cut(a, offset < la ? offset : la), "binw_z_fill");
  binw_destroy(r);

  std::string digits = "\n";
  for (uint64_t i = 0; i < la; ++i)
    digits += static_cast<char>('0' + (a.w[i / 64] >> (i % 64) & 1));
  bkfuzz::StdoutBegin();
  binw_display(wa.get());
  BKFUZZ_CHECK(bkfuzz::StdoutEnd() == digits, "binw_display");
}

void check_made(uint64_t x) {
  t_binw* w = binw_create(x);
  BKFUZZ_CHECK(w != nullptr && w->v != nullptr && w->l == x, "binw_create");
  for (uint64_t i = 0; i < x; ++i) BKFUZZ_CHECK(w->v[i] == 0, "binw_create: a cell not 0");
  binw_destroy(w);
  w = binw_create_random(x);
  BKFUZZ_CHECK(w != nullptr && w->v != nullptr && w->l == x, "binw_create_random");
  for (uint64_t i = 0; i < x; ++i) BKFUZZ_CHECK(w->v[i] <= 1, "binw_create_random: a cell");
  binw_destroy(w);
  w = binw_create_empty();
  BKFUZZ_CHECK(w != nullptr && w->v == nullptr && w->l == 0, "binw_create_empty");
  binw_destroy(w);
}

void check_text(const std::string& text) {
  const char* s = text.empty() ? "" : text.data();
  t_binw* w = str_to_binw(s, text.size());
  BKFUZZ_CHECK(w != nullptr && w->v != nullptr && w->l == 64 * text.size(), "str_to_binw");
  for (std::size_t k = 0; k < text.size(); ++k) {
    const int64_t c = static_cast<signed char>(text[k]);
    BKFUZZ_CHECK(bin_to_dec(w->v + 64 * k, 64) == c, "str_to_binw group " + std::to_string(k));
  }
  binw_destroy(w);
}

// Missing operands: each routine's line (errno's text as it stands) and null,
// an empty record from binw_1_complement.
void check_missing(const Num& n, uint64_t l) {
  const Word w(n, l);
  const t_binw hollow = {nullptr, l};
  const long mark = bkfuzz::LogMark();
  errno = EDOM;
  BKFUZZ_CHECK(binw_add(nullptr, w.get()) == nullptr, "binw_add of null");
  BKFUZZ_CHECK(binw_add(w.get(), &hollow) == nullptr, "binw_add of a null v");
  BKFUZZ_CHECK(binw_z_fill(&hollow, l) == nullptr, "binw_z_fill of a null v");
  BKFUZZ_CHECK(binw_not(nullptr) == nullptr, "binw_not of null");
  t_binw* e = binw_1_complement(nullptr);
  BKFUZZ_CHECK(e != nullptr && e->v == nullptr && e->l == 0, "binw_1_complement of null");
  binw_destroy(e);
  binw_destroy(nullptr);
  binw_display(nullptr);
  BKFUZZ_CHECK(errno == EDOM, "errno changed");
  const std::string want =
      line("crypt::binw_add -> %s\n", EDOM) + line("crypt::binw_add -> %s\n", EDOM) +
      line("crypt::binw_z_fill -> %s\n", EDOM) + line("crypt::binw_not -> %s\n", EDOM) +
      line("crypt::binw_1_complement -> %s\n", EDOM) + line("crypt::binw_destroy -> %s\n", EDOM) +
      line("crypt::binw_display -> %s\n", EDOM);
  BKFUZZ_CHECK(bkfuzz::LogSince(mark) == want, "log:\n" + bkfuzz::LogSince(mark));
}

Num take_num(bkfuzz::Input& in) {
  Num n{};
  for (auto& w : n.w) w = in.u64();
  return n;
}

}  // namespace

BKFUZZ_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  bkfuzz::BeginInput();
  bkfuzz::Input in(data, size);
  const int64_t x = static_cast<int64_t>(in.u64());
  const int64_t y = static_cast<int64_t>(in.u64());
  check_integers(x, y);
  const uint64_t la = in.upto(256);
  const Num a = take_num(in);
  const uint64_t lb = in.upto(256);
  const Num b = take_num(in);
  const uint64_t offset = in.upto(300);
  check_words(a, la, b, lb, offset);
  check_made(in.upto(300));
  const uint8_t sel = in.u8();
  if (sel & 1) check_missing(a, la);
  check_text(in.bytes(in.upto(32)));
  return 0;
}
