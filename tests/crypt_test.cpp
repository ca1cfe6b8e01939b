// Bit arrays, conversions and binary words: exact cells and printed forms,
// the adder against a cell-by-cell reference and against native 64-bit
// arithmetic, and the diagnostic chains under failed allocations.
#include "basekit/crypt.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "basekit/internal/cells.h"
#include "bktest.h"

namespace {

using bktest::Line;
using Cells = std::vector<t_bit>;

// Fixture for the tests that check diagnostics. A test compares Take() with the exact text it
// expects, or with "" for silence, so a missing line, an extra line or a wrong order fails as
// surely as a wrong result.
class CryptTest : public bktest::LogTest {
 protected:
  // The lines logged since the last call.
  std::string Take() {
    // Copy before clearing: the next comparison must see only what was logged after this call.
    std::string s = Log();
    ClearLog();
    return s;
  }
};

// Cells in the binary form of one integer or one character, so a text of n characters takes n * 64
// cells.
constexpr uint64_t kBit = 64;

// The cells of an array, or a marker that it is null.
Cells Read(const t_bit* p, uint64_t n) {
  // One odd cell rather than an empty vector, because a zero-length array is a valid non-null
  // result and must not compare equal to a null. The count is ignored here, and a failed call
  // shows up as a mismatch instead of a crash.
  if (p == nullptr) return {0xDEAD};
  return Cells(p, p + n);
}

// A heap array of exactly the given cells, so the sanitizer sees any read
// past them.
t_bit* Make(const Cells& c) {
  // The spare byte keeps the request above zero, so an empty array still gets a block of its own.
  // It is smaller than a cell, so reading one cell too many still runs past the block. Release it
  // with std::free, or through binw_destroy once Word has put it in a word.
  auto* p = static_cast<t_bit*>(std::malloc(c.size() * sizeof(t_bit) + 1));
  // An empty vector may return a null data(), which memcpy must not be given even for zero bytes.
  if (!c.empty()) std::memcpy(p, c.data(), c.size() * sizeof(t_bit));
  return p;
}

// Cells from a text of digits, cell 0 first.
Cells Digits(const std::string& s) {
  Cells c;
  // Digits above 1 are kept as they are: "1121" gives a cell holding 2, which the tests use as a
  // cell that is not a bit.
  for (char ch : s) c.push_back(static_cast<t_bit>(ch - '0'));
  return c;
}

// The lowest bit goes in cell 0, so Bits(6, 4) is 0, 1, 1, 0. Cells from 64 on stay 0; the loop
// stops there because shifting a 64-bit value by 64 or more is undefined.
Cells Bits(uint64_t v, uint64_t n = kBit) {
  Cells c(n);
  for (uint64_t i = 0; i < n && i < 64; ++i) c[i] = static_cast<t_bit>((v >> i) & 1);
  return c;
}

// The adder, one position at a time, straight from the full adder's table.
Cells RefAdd(const Cells& a, const Cells& b) {
  // The result is as long as the longer operand, and the shorter one reads as 0 beyond its end.
  const std::size_t n = a.size() > b.size() ? a.size() : b.size();
  Cells s(n);
  t_bit carry = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const t_bit x = i < a.size() ? a[i] : 0;
    const t_bit y = i < b.size() ? b[i] : 0;
    // A cell above 1 makes its position 0 and also swallows the carry that was coming in. In 121 +
    // 111, position 0 gives 0 carry 1, position 1 is invalid and gives 0 carry 0, and position 2
    // gives 0 with its carry dropped: 000.
    if (x > 1 || y > 1) {
      s[i] = 0;
      carry = 0;
      continue;
    }
    // At most 3, when both cells and the carry are 1: sum 1, carry 1. The carry left after the
    // last position is discarded, which makes the addition modulo 2^n.
    const int t = x + y + carry;
    s[i] = static_cast<t_bit>(t & 1);
    carry = static_cast<t_bit>(t >> 1);
  }
  return s;
}

// The -150 pattern: 0101011011 then 54 ones.
const Cells kMinus150 = [] {
  // 150 is 01101001 from cell 0 up, then zeros. Inverting gives 10010110 then ones, and adding 1
  // clears cell 0 and carries into cell 1: 01010110 then ones.
  Cells c = Digits("0101011011");
  c.resize(kBit, 1);
  return c;
}();

// ---- bit arrays ---------------------------------------------------------------

TEST_F(CryptTest, CreateZeroesAndRandomDrawsOnePerCell) {
  // A count of 0 must still give a non-null array, so that null can only mean failure.
  t_bit* z = bit_create(0);
  ASSERT_NE(z, nullptr);
  bit_destroy(z);

  t_bit* p = bit_create(1000);
  EXPECT_EQ(Read(p, 1000), Cells(1000, 0));
  bit_destroy(p);

  std::srand(7);
  t_bit* r = bit_create_random(1000);
  // Seeding again replays the same sequence, so the arrays match only if the function draws once
  // per cell, in cell order. An extra or skipped draw would shift every later cell.
  std::srand(7);
  Cells want(1000);
  for (auto& c : want) c = static_cast<t_bit>(std::rand() % 2);
  EXPECT_EQ(Read(r, 1000), want);
  bit_destroy(r);

  t_bit* r0 = bit_create_random(0);
  EXPECT_NE(r0, nullptr);
  bit_destroy(r0);
  EXPECT_EQ(Take(), "");

  // The logged line includes the errno text, so a known value is set before the call to make the
  // whole line predictable.
  PresetErrno();
  bit_destroy(nullptr);
  EXPECT_EQ(Take(), Line("crypt::bit_destroy -> %s\n", kPresetErrno));
}

// Arrays large enough for the huge-page hint (4 MiB and more) are made like
// any other, and errno is left as it was.
TEST_F(CryptTest, LargeArraysKeepErrno) {
  const uint64_t n = uint64_t{3} << 20;  // 6 MiB of cells
  // EDOM is a maths error that memory allocation has no reason to set, so a stray change to errno
  // shows up. It is set once and must survive the whole chain of calls below.
  errno = EDOM;
  t_bit* z = bit_create(n);
  EXPECT_EQ(errno, EDOM);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z[0] + z[n / 2] + z[n - 1], 0);
  t_bit* r = bit_create_random(n);
  EXPECT_EQ(errno, EDOM);
  ASSERT_NE(r, nullptr);
  t_bit* s = bit_add(z, n, r, n);
  EXPECT_EQ(errno, EDOM);
  ASSERT_NE(s, nullptr);
  // Adding an all-zero array to cells of 0 and 1 never carries, so the sum must equal r byte for
  // byte.
  EXPECT_EQ(std::memcmp(s, r, n * sizeof(t_bit)), 0);
  bit_destroy(s);
  bit_destroy(r);
  bit_destroy(z);
  EXPECT_EQ(errno, EDOM);
  EXPECT_EQ(Take(), "");
}

TEST_F(CryptTest, CountsWhoseSizeDoesNotFitAreRefused) {
  // A cell takes two bytes. 2^63 cells make a byte count that wraps to 0, while the last entry,
  // 2^62 cells, makes 2^63 bytes: that fits in 64 bits but is one more than PTRDIFF_MAX.
  const uint64_t counts[] = {UINT64_MAX, uint64_t{1} << 63, UINT64_MAX / 2 + 1,
                             uint64_t{PTRDIFF_MAX} / 2 + 1};
  const t_bit one[1] = {1};
  for (uint64_t x : counts) {
    SCOPED_TRACE(x);
    // The allocation's own line, which comes first in the chains below; the function that asked
    // for the array then adds its line after it.
    const std::string create = Line("crypt::bit_create -> %s\n");
    EXPECT_EQ(bit_create(x), nullptr);
    EXPECT_EQ(Take(), create);
    EXPECT_EQ(bit_create_random(x), nullptr);
    EXPECT_EQ(Take(), Line("crypt::bit_create_random -> %s\n"));
    EXPECT_EQ(bit_z_fill(one, x, 1), nullptr);
    EXPECT_EQ(Take(), create + Line("crypt::bit_z_fill -> %s\n"));
    EXPECT_EQ(bit_add(one, x, one, 1), nullptr);  // refused before a cell is read
    EXPECT_EQ(Take(), create + Line("crypt::bit_add -> %s\n"));
    EXPECT_EQ(bit_not(one, x), nullptr);
    EXPECT_EQ(Take(), create + Line("crypt::bit_not -> %s\n"));
    EXPECT_EQ(binw_create(x), nullptr);
    EXPECT_EQ(Take(), create);
    // Unlike binw_create, which returns null, the random version returns a word with a null v and
    // the requested length, so a caller has to test v as well as the word. The word still has to
    // be destroyed.
    t_binw* w = binw_create_random(x);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->v, nullptr);
    EXPECT_EQ(w->l, x);
    binw_destroy(w);
    EXPECT_EQ(Take(), Line("crypt::bit_create_random -> %s\n"));
  }
}

TEST_F(CryptTest, TextsWhoseCellsDoNotFitAreRefused) {
  // 2^58 characters make a product that wraps to 0 cells: still refused.
  const uint64_t lengths[] = {uint64_t{1} << 57, uint64_t{1} << 58, UINT64_MAX};
  for (uint64_t n : lengths) {
    SCOPED_TRACE(n);
    uint64_t l = 0;
    EXPECT_EQ(str_to_bin("", n, &l), nullptr);  // nothing is read
    // The length is written even when the call fails, and it is the wrapped product: 0 for 2^58
    // characters. A length of 0 therefore doesn't tell an empty text from a refused one; the
    // pointer does.
    EXPECT_EQ(l, n * kBit);
    t_binw* w = str_to_binw("", n);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->v, nullptr);
    EXPECT_EQ(w->l, n * kBit);
    binw_destroy(w);
    // One line from each of the two calls. Neither conversion adds a line of its own to the one
    // from bit_create.
    EXPECT_EQ(Take(), Line("crypt::bit_create -> %s\n") + Line("crypt::bit_create -> %s\n"));
  }
}

TEST_F(CryptTest, DisplayPrintsCellZeroFirstAfterANewline) {
  // A long listing that mixes one-digit and four-digit cells, so the numbers don't fall at regular
  // places in the output.
  Cells many(10000);
  std::string many_out = "\n";
  for (std::size_t i = 0; i < many.size(); ++i) {
    many[i] = static_cast<t_bit>(i % 7 == 0 ? 1000 + i % 3 : i % 2);
    many_out += std::to_string(many[i]);
  }
  // Cells are printed in decimal with nothing between them, so 2, 10, 65535, 0 comes out as
  // 210655350. An empty array still prints its newline, whereas the null array further down prints
  // nothing at all.
  const struct {
    Cells cells;
    std::string out;
  } cases[] = {
      {{}, "\n"},
      {Digits("011"), "\n011"},
      {{2, 10, 65535, 0}, "\n210655350"},
      {many, many_out},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out.substr(0, 20));
    t_bit* p = Make(c.cells);
    EXPECT_EQ(bktest::CaptureStdout([&] { bit_display(p, c.cells.size()); }), c.out);
    std::free(p);
  }
  PresetErrno();
  EXPECT_EQ(bktest::CaptureStdout([] { bit_display(nullptr, 3); }), "");
  EXPECT_EQ(Take(), Line("crypt::bit_display -> %s\n", kPresetErrno));
}

// A listing that cannot be written leaves errno as it was.
TEST_F(CryptTest, DisplayThatCannotBeWrittenKeepsErrno) {
  const uint64_t n = 100000;  // more than any stream buffer
  t_bit* p = bit_create(n);
  ASSERT_NE(p, nullptr);
  {
    bktest::FullStdout full;
    errno = EDOM;
    bit_display(p, n);
    EXPECT_EQ(errno, EDOM);
    // This word only borrows p. It must not go to binw_destroy, since the array is released once,
    // by bit_destroy below.
    const t_binw w = {p, n};
    binw_display(&w);
    EXPECT_EQ(errno, EDOM);
    // Confirms that the writes really failed; without it the errno checks could pass on a stream
    // that worked.
    EXPECT_TRUE(std::ferror(stdout));
  }
  bit_destroy(p);
  EXPECT_EQ(Take(), "");
}

TEST_F(CryptTest, ZFillCopiesBelowOffsetAndClearsTheRest) {
  const Cells src = Digits("1121");
  // Only the cells below both x and offset are read. That is why x = 7 with offset 4 is fine on a
  // four-cell source, and why offset 99 with x = 4 doesn't run past it. The 2 in the source shows
  // that cells are copied unchanged, not reduced to bits.
  const struct {
    uint64_t x, offset;
    Cells want;
  } cases[] = {
      {4, 0, Digits("0000")},
      {4, 4, src},
      {4, 99, src},
      {3, 9, Digits("112")},
      {4, 2, Digits("1100")},
      {7, 4, Digits("1121000")},  // zero-extension
      {0, 4, {}},
  };
  t_bit* b = Make(src);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.offset);
    t_bit* p = bit_z_fill(b, c.x, c.offset);
    EXPECT_EQ(Read(p, c.x), c.want);
    bit_destroy(p);
  }
  std::free(b);
  EXPECT_EQ(Take(), "");
  PresetErrno();
  EXPECT_EQ(bit_z_fill(nullptr, 4, 0), nullptr);
  EXPECT_EQ(Take(), Line("crypt::bit_z_fill -> %s\n", kPresetErrno));
}

TEST(Crypt, CmpUiIsUnsigned) {
  // The 0 against UINT64_MAX row tells the two orders apart: unsigned it is less and gives -1, but
  // read as signed it would be 0 against -1 and give 1.
  const struct {
    uint64_t x, y;
    int want;
  } cases[] = {{0, 0, 0},
               {1, 0, 1},
               {0, 1, -1},
               {0, UINT64_MAX, -1},
               {UINT64_MAX, uint64_t{1} << 63, 1},
               {UINT64_MAX, UINT64_MAX, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
    EXPECT_EQ(cmp_ui(c.x, c.y), c.want);
  }
}

TEST_F(CryptTest, AddSingleFollowsTheFullAdderTable) {
  // 256 and 0x8000 have a low byte of 0, so code that looked at only half the cell would take them
  // for a valid 0.
  const t_bit values[] = {0, 1, 2, 255, 256, 0x8000, 0xFFFF};
  for (t_bit a : values)
    for (t_bit b : values)
      for (t_bit r : values) {
        SCOPED_TRACE(testing::Message() << a << " " << b << " " << r);
        // Any input above 1, the carry included, gives sum 0 and carry 0. Otherwise cell 0 is the
        // sum and cell 1 the carry: 1 + 1 + 1 gives 1, 1.
        Cells want = {0, 0};
        if (a <= 1 && b <= 1 && r <= 1)
          want = {static_cast<t_bit>((a + b + r) & 1), static_cast<t_bit>((a + b + r) >> 1)};
        t_bit* p = bit_add_single(a, b, r);
        EXPECT_EQ(Read(p, 2), want);
        bit_destroy(p);
      }
  EXPECT_EQ(Take(), "");
}

TEST_F(CryptTest, AddIsModuloTheLongerLength) {
  const struct {
    Cells a, b, want;
  } cases[] = {
      {Digits("1"), Digits("11"), Digits("00")},  // 1 + 3 = 4, carry dropped
      {Digits("11"), Digits("1"), Digits("00")},
      {Digits("1"), Digits("01"), Digits("11")},  // the shorter is zero-, not sign-extended
      {Bits(UINT64_MAX), Bits(1), Bits(0)},
      {Bits(UINT64_MAX), Bits(1, 65),
       [] {
         Cells c(65, 0);
         c[64] = 1;
         return c;
       }()},
      {Cells(192, 1), Digits("1"), Cells(192, 0)},  // a carry through whole blocks
      {{}, {}, {}},
      {{}, Digits("1021"), Digits("1001")},
      {Digits("121"), Digits("111"), Digits("000")},  // no carry leaves an invalid position
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.a) + " + " + testing::PrintToString(c.b));
    t_bit* a = Make(c.a);
    t_bit* b = Make(c.b);
    t_bit* s = bit_add(a, c.a.size(), b, c.b.size());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Read(s, c.want.size()), c.want);
    bit_destroy(s);
    std::free(a);
    std::free(b);
  }
  EXPECT_EQ(Take(), "");

  const t_bit one[1] = {1};
  PresetErrno();
  EXPECT_EQ(bit_add(nullptr, 1, one, 1), nullptr);
  // A null operand is refused even with length 0, while the empty arrays above, which are not
  // null, are accepted.
  EXPECT_EQ(bit_add(one, 1, nullptr, 0), nullptr);
  EXPECT_EQ(Take(), Line("crypt::bit_add -> %s\n", kPresetErrno) +
                        Line("crypt::bit_add -> %s\n", kPresetErrno));
}

// Random operands of random lengths: cells mostly 0 and 1 with long runs of
// ones (so carries cross blocks of 64), sometimes other values.
TEST_F(CryptTest, AddMatchesTheCellByCellReference) {
  // A fixed seed makes each run draw the same operands, so the iteration number in a failure
  // message is enough to reproduce it.
  std::mt19937_64 rng(20261222);
  const t_bit odd[] = {2, 3, 127, 128, 255, 256, 257, 0x7FFF, 0x8000, 0x8001, 0xFFFE, 0xFFFF};
  // Lengths at and around multiples of 64, where the last block is empty, full or one cell over.
  const std::size_t special[] = {0, 1, 63, 64, 65, 127, 128, 129, 191, 192, 1000, 4096};
  auto length = [&]() -> std::size_t {
    if (rng() % 3 == 0) return special[rng() % std::size(special)];
    return rng() % 700;
  };
  for (int iter = 0; iter < 600; ++iter) {
    // Three kinds of operand in turn: only 0 and 1, about one odd cell in five, and about one in
    // 125, which leaves long valid stretches between the interruptions.
    const int odd_rate = iter % 3 == 0 ? 0 : (iter % 3 == 1 ? 200 : 8);  // per 1000 cells
    // Drawn afresh for each iteration from 0 to 1000 per thousand, so some operands are nearly all
    // zeros and others nearly all ones.
    const int one_rate = static_cast<int>(rng() % 1001);
    auto fill = [&](std::size_t n) {
      Cells c(n);
      for (auto& v : c) {
        if (static_cast<int>(rng() % 1000) < odd_rate)
          v = rng() % 2 ? odd[rng() % std::size(odd)] : static_cast<t_bit>(rng());
        else
          v = static_cast<int>(rng() % 1000) < one_rate;
      }
      return c;
    };
    Cells ca = fill(length());
    Cells cb = fill(iter % 5 == 0 ? ca.size() : length());
    if (iter % 7 == 3) {
      // b = NOT a, plus a carry in: every position propagates.
      cb.assign(ca.size(), 0);
      for (std::size_t i = 0; i < ca.size(); ++i) cb[i] = ca[i] == 0;
      // With 1 in both first cells a carry starts there and passes through each valid position.
      // For a = 010 and b = 101 this makes a = 110 and b = 101, that is 3 + 5 = 8, or 000 over
      // three cells. A first cell above 1 is left alone, since no carry can start there.
      if (!cb.empty() && ca[0] <= 1) cb[0] = 1, ca[0] = 1;
    }
    SCOPED_TRACE(testing::Message()
                 << "iteration " << iter << ": " << ca.size() << " + " << cb.size());
    t_bit* a = Make(ca);
    t_bit* b = Make(cb);
    t_bit* s = bit_add(a, ca.size(), b, cb.size());
    const Cells want = RefAdd(ca, cb);
    ASSERT_EQ(Read(s, want.size()), want);
    bit_destroy(s);
    std::free(a);
    std::free(b);
  }
  EXPECT_EQ(Take(), "");
}

TEST_F(CryptTest, AddOfIntegerFormsIsNativeWrappingAddition) {
  std::mt19937_64 rng(42);
  const uint64_t edges[] = {0, 1, UINT64_MAX, uint64_t{1} << 63, (uint64_t{1} << 63) - 1};
  for (int iter = 0; iter < 2000; ++iter) {
    // The first 25 rounds go through every ordered pair of the five edge values, iter / 5 choosing
    // x and iter % 5 choosing y; later rounds are random.
    const uint64_t x = iter < 25 ? edges[iter / 5] : rng();
    // The random shift of 0 to 63 spreads y over all magnitudes; unshifted draws would nearly all
    // be huge.
    const uint64_t y = iter < 25 ? edges[iter % 5] : rng() >> (rng() % 64);
    uint64_t lx = 0, ly = 0;
    t_bit* a = dec_to_bin(static_cast<int64_t>(x), &lx);
    t_bit* b = dec_to_bin(static_cast<int64_t>(y), &ly);
    t_bit* s = bit_add(a, lx, b, ly);
    // The expected sum is taken on unsigned values, where overflow wraps by definition; adding the
    // signed forms could be undefined.
    ASSERT_EQ(bin_to_dec(s, kBit), static_cast<int64_t>(x + y)) << x << " + " << y;
    bit_destroy(a);
    bit_destroy(b);
    bit_destroy(s);
  }
}

TEST_F(CryptTest, NotMapsOnlyZeroToOne) {
  const Cells src = {0, 1, 2, 0xFFFF, 0, 256};
  t_bit* b = Make(src);
  t_bit* p = bit_not(b, src.size());
  EXPECT_EQ(Read(p, src.size()), Cells({1, 0, 0, 0, 1, 0}));
  bit_destroy(p);
  t_bit* z = bit_not(b, 0);
  EXPECT_NE(z, nullptr);
  bit_destroy(z);
  std::free(b);
  EXPECT_EQ(Take(), "");
  PresetErrno();
  EXPECT_EQ(bit_not(nullptr, 3), nullptr);
  EXPECT_EQ(Take(), Line("crypt::bit_not -> %s\n", kPresetErrno));
}

TEST_F(CryptTest, ComplementIsNegationOverSixtyFourCells) {
  // Cells from 64 on get a mix of 0, 1 and 2, which would change the result if they were read.
  Cells long_src = Bits(150, 100);
  for (std::size_t i = 64; i < 100; ++i) long_src[i] = static_cast<t_bit>(i % 3);
  const struct {
    Cells src;
    Cells want;
  } cases[] = {
      {Bits(0), Bits(0)},
      {Bits(150), kMinus150},
      {kMinus150, Bits(150)},
      {Bits(1), Bits(UINT64_MAX)},
      {Bits(uint64_t{1} << 63), Bits(uint64_t{1} << 63)},
      {Digits("11"), Bits(0 - uint64_t{3})},  // shorter arrays are zero-extended
      {Digits("1"), Bits(UINT64_MAX)},
      {{}, Bits(0)},
      {long_src, kMinus150},               // cells past 64 take no part
      {{2, 0, 7}, Bits(0 - uint64_t{5})},  // a non-zero cell counts as 1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.src));
    t_bit* b = Make(c.src);
    t_bit* p = bit_1_complement(b, c.src.size());
    // The result has 64 cells whatever the source length, even for an empty source.
    EXPECT_EQ(Read(p, kBit), c.want);
    bit_destroy(p);
    std::free(b);
  }
  // This function returns null for null without logging, unlike bit_not and bit_z_fill.
  EXPECT_EQ(bit_1_complement(nullptr, kBit), nullptr);
  EXPECT_EQ(Take(), "");
  // The temporary vector lives until the end of this statement, so its pointer is good for the
  // call only. The result is an array of its own and stays usable afterwards.
  t_bit* p = bit_1_complement(Bits(150).data(), kBit);
  EXPECT_EQ(bktest::CaptureStdout([&] { bit_display(p, kBit); }),
            "\n0101011011" + std::string(54, '1'));
  bit_destroy(p);
}

// ---- conversions --------------------------------------------------------------

TEST_F(CryptTest, DecToBinGivesTheTwosComplementPattern) {
  const struct {
    int64_t x;
    Cells want;
  } cases[] = {
      {-150, kMinus150},
      {0, Cells(64, 0)},
      {-1, Cells(64, 1)},
      {INT64_MAX,
       [] {
         Cells c(64, 1);
         c[63] = 0;
         return c;
       }()},
      {INT64_MIN,
       [] {
         Cells c(64, 0);
         c[63] = 1;
         return c;
       }()},
      {150, Bits(150)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    uint64_t l = 0;
    t_bit* b = dec_to_bin(c.x, &l);
    EXPECT_EQ(l, kBit);
    EXPECT_EQ(Read(b, kBit), c.want);
    EXPECT_EQ(bin_to_dec(b, l), c.x);
    bit_destroy(b);
  }
  EXPECT_EQ(Take(), "");
}

TEST_F(CryptTest, ConversionsMatchNativeBits) {
  std::mt19937_64 rng(1234);
  for (int iter = 0; iter < 5000; ++iter) {
    uint64_t u = rng() >> (rng() % 64);
    // Inverting half of the draws gives negative numbers of small magnitude too: a u of 5 becomes
    // -6.
    if (rng() % 2) u = ~u;
    const auto x = static_cast<int64_t>(u);
    uint64_t l = 0;
    t_bit* b = dec_to_bin(x, &l);
    ASSERT_EQ(Read(b, kBit), Bits(static_cast<uint64_t>(x))) << x;
    ASSERT_EQ(bin_to_dec(b, l), x);
    bit_destroy(b);
  }
}

TEST_F(CryptTest, BinToDecOfOtherLengths) {
  // Every pattern of up to 12 cells: unsigned with the top cell 0, the
  // l-cell two's-complement value with it set.
  for (uint64_t l = 1; l <= 12; ++l)
    for (uint64_t v = 0; v < (uint64_t{1} << l); ++v) {
      t_bit* b = Make(Bits(v, l));
      const bool top = (v >> (l - 1)) & 1;
      // With the top cell set, the value is v - 2^l. For l = 3 and v = 5 (cells 101) that is 5 - 8
      // = -3; for v = 3 (cells 110) the top cell is 0 and the value stays 3.
      const int64_t want =
          top ? static_cast<int64_t>(v) - (int64_t{1} << l) : static_cast<int64_t>(v);
      ASSERT_EQ(bin_to_dec(b, l), want) << l << " cells holding " << v;
      std::free(b);
    }
  Cells c63 = Bits(5, 63);
  // Cell 62 is the top of 63, so the value is 5 + 2^62 - 2^63 = 5 - 2^62.
  c63[62] = 1;
  Cells c100 = Bits(0x8000000000000096u, 100);
  Cells c100_top = c100;
  c100_top[70] = 1;
  c100_top[99] = 1;
  Cells c65_two = Bits(uint64_t{1} << 63, 65);
  c65_two[0] = 2;
  // Cells above 1 count differently by sign. With the top cell 0 each weighs in with its value, so
  // 3, 1, 0 is 3 + 2 = 5. With it set they count as 1, so 2, 1 reads as the pattern 11, which is 3
  // - 4 = -1, and 0, 7 as 01, which is 2 - 4 = -2.
  const struct {
    Cells cells;
    int64_t want;
  } cases[] = {
      {{}, 0},
      {Digits("110"), 3},
      {c63, 5 - (int64_t{1} << 62)},
      {c100, static_cast<int64_t>(0x8000000000000096u)},         // low 64 cells
      {c100_top, static_cast<int64_t>(0x8000000000000096u)},     // also with the top set
      {{2, 0}, 2},                                               // a cell weighs in with its value
      {c65_two, static_cast<int64_t>((uint64_t{1} << 63) + 2)},  // and with cell 63 set
      {{3, 1, 0}, 5},
      {{2, 1}, -1},  // negative: the complement counts a non-zero cell as 1
      {{0, 7}, -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.cells));
    t_bit* b = Make(c.cells);
    EXPECT_EQ(bin_to_dec(b, c.cells.size()), c.want);
    std::free(b);
  }
  // Null converts to 0 without a line, the same answer as an empty array, so the result can't tell
  // the two apart.
  EXPECT_EQ(bin_to_dec(nullptr, 64), 0);
  EXPECT_EQ(Take(), "");
}

TEST_F(CryptTest, StrToBinGivesOneSignedGroupPerCharacter) {
  // A value the call would not produce, so an output length left unwritten is noticed.
  uint64_t l = 99;
  t_bit* b = str_to_bin("A", 1, &l);
  EXPECT_EQ(l, kBit);
  EXPECT_EQ(Read(b, kBit), Bits(65));
  bit_destroy(b);

  b = str_to_bin("\xe9", 1, &l);
  Cells want = Digits("10010111");
  want.resize(kBit, 1);  // 233 counts as -23
  EXPECT_EQ(Read(b, kBit), want);
  bit_destroy(b);

  l = 99;
  b = str_to_bin(nullptr, 0, &l);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(l, 0u);
  bit_destroy(b);

  // Every byte value, the zero character included, no terminator needed.
  char all[256];
  for (int i = 0; i < 256; ++i) all[i] = static_cast<char>(i);
  b = str_to_bin(all, 256, &l);
  ASSERT_EQ(l, 256 * kBit);
  for (int i = 0; i < 256; ++i) {
    // Going through int8_t fixes the sign whether or not plain char is signed on the platform:
    // byte 128 becomes -128, and its upper cells are all ones.
    const auto v = static_cast<int64_t>(static_cast<int8_t>(static_cast<uint8_t>(i)));
    // The group of character i starts at cell i * 64, so the text order is kept while each group
    // has its lowest bit first.
    ASSERT_EQ(Read(b + i * kBit, kBit), Bits(static_cast<uint64_t>(v))) << i;
  }
  bit_destroy(b);
  EXPECT_EQ(Take(), "");
}

// ---- binary words -------------------------------------------------------------

t_binw* Word(const Cells& c) {
  t_binw* w = binw_create_empty();
  // The word takes over the array, and binw_destroy releases both. No cells means a null v here,
  // which the word operations treat as a missing operand rather than an empty one.
  w->v = c.empty() ? nullptr : Make(c);
  w->l = c.size();
  return w;
}

TEST_F(CryptTest, WordsOfConversions) {
  t_binw* w = dec_to_binw(-150);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->l, kBit);
  EXPECT_EQ(Read(w->v, kBit), kMinus150);
  EXPECT_EQ(bktest::CaptureStdout([&] { binw_display(w); }), "\n0101011011" + std::string(54, '1'));
  binw_destroy(w);

  // An empty text gives a word with a real, zero-length array, unlike binw_create_empty, whose v
  // is null.
  w = str_to_binw("", 0);
  EXPECT_NE(w->v, nullptr);
  EXPECT_EQ(w->l, 0u);
  binw_destroy(w);

  w = str_to_binw("AB", 2);
  EXPECT_EQ(w->l, 2 * kBit);
  Cells want = Bits(65);
  const Cells b66 = Bits(66);
  want.insert(want.end(), b66.begin(), b66.end());
  EXPECT_EQ(Read(w->v, w->l), want);
  binw_destroy(w);

  w = binw_create(3);
  EXPECT_EQ(Read(w->v, w->l), Cells(3, 0));
  binw_destroy(w);
  w = binw_create_empty();
  EXPECT_EQ(w->v, nullptr);
  EXPECT_EQ(w->l, 0u);
  binw_destroy(w);  // a null v is passed over
  EXPECT_EQ(Take(), "");
}

TEST_F(CryptTest, WordArithmetic) {
  t_binw* one = Word(Digits("1"));
  t_binw* three = Word(Digits("11"));
  t_binw* five = Word(Digits("101"));
  // Both orders are tried because the length must come from the longer operand on either side. 1 +
  // 3 = 4 leaves 00 over two cells, and 5 + 5 = 10 leaves 2 over three cells, written 010.
  t_binw* a = binw_add(one, three);
  t_binw* b = binw_add(three, one);
  t_binw* c = binw_add(five, five);
  EXPECT_EQ(a->l, 2u);
  EXPECT_EQ(Read(a->v, a->l), Digits("00"));
  EXPECT_EQ(b->l, 2u);
  EXPECT_EQ(Read(b->v, b->l), Digits("00"));
  EXPECT_EQ(c->l, 3u);
  EXPECT_EQ(Read(c->v, c->l), Digits("010"));

  t_binw* z0 = binw_z_fill(five, 0);
  t_binw* z1 = binw_z_fill(five, 1);
  // An offset beyond the word copies all its cells and doesn't lengthen it: the result keeps the
  // operand's three cells.
  t_binw* z9 = binw_z_fill(five, 9);
  EXPECT_EQ(z0->l, 3u);
  EXPECT_EQ(Read(z0->v, 3), Digits("000"));
  EXPECT_EQ(Read(z1->v, 3), Digits("100"));
  EXPECT_EQ(z9->l, 3u);
  EXPECT_EQ(Read(z9->v, 3), Digits("101"));

  t_binw* odd = Word({0, 1, 2});
  t_binw* n = binw_not(odd);
  EXPECT_EQ(n->l, 3u);
  EXPECT_EQ(Read(n->v, 3), Digits("100"));
  // Results are separate words that share no cells with their operands, so every one is destroyed
  // exactly once.
  for (t_binw* w : {one, three, five, a, b, c, z0, z1, z9, odd, n}) binw_destroy(w);
  EXPECT_EQ(Take(), "");
}

TEST_F(CryptTest, WordComplementNeverClaimsMoreCellsThanItHolds) {
  // Up to BIT cells: the BIT-cell complement, whose first l cells are the
  // l-cell complement.
  t_binw* three = Word(Digits("110"));
  t_binw* c = binw_1_complement(three);
  // The length stays 3 although the array behind it holds 64 cells, which is why the next line may
  // read kBit of them. Over three cells, -3 is 8 - 3 = 5, written 101.
  EXPECT_EQ(c->l, 3u);
  EXPECT_EQ(Read(c->v, kBit), Bits(0 - uint64_t{3}));
  EXPECT_EQ(Read(c->v, 3), Digits("101"));
  binw_destroy(c);
  binw_destroy(three);

  t_binw* w = dec_to_binw(150);
  c = binw_1_complement(w);
  EXPECT_EQ(c->l, kBit);
  EXPECT_EQ(Read(c->v, kBit), kMinus150);
  binw_destroy(c);
  binw_destroy(w);

  // Longer words: the complement over all their cells.
  std::mt19937_64 rng(99);
  for (const std::size_t len : {65u, 100u, 200u}) {
    Cells src(len);
    for (auto& v : src) v = static_cast<t_bit>(rng() % 4 == 0 ? 2 : rng() % 2);
    Cells inv(len);
    // The expected value is built the long way, NOT and then plus 1 over the full length. A cell
    // of 2 inverts to 0 just as a 1 does, so no invalid cell reaches the adder.
    for (std::size_t i = 0; i < len; ++i) inv[i] = src[i] == 0;
    Cells unit(1, 1);
    const Cells want = RefAdd(inv, unit);
    w = Word(src);
    c = binw_1_complement(w);
    EXPECT_EQ(c->l, len);
    EXPECT_EQ(Read(c->v, len), want);
    binw_destroy(c);
    binw_destroy(w);
  }
  // Their own complements: 0, whose carry runs through every cell, and 2^99
  // over 100 cells, whose carry ends in the last one.
  Cells top(100, 0);
  top[99] = 1;
  for (const Cells& own : {Cells(130, 0), top}) {
    w = Word(own);
    c = binw_1_complement(w);
    EXPECT_EQ(Read(c->v, own.size()), own);
    binw_destroy(c);
    binw_destroy(w);
  }

  // A word without cells: no cells either, and no line.
  w = binw_create_empty();
  // A length with no cells behind it: the complement must copy the 5 but not try to read v.
  w->l = 5;
  c = binw_1_complement(w);
  EXPECT_EQ(c->v, nullptr);
  EXPECT_EQ(c->l, 5u);
  binw_destroy(c);
  binw_destroy(w);
  EXPECT_EQ(Take(), "");

  PresetErrno();
  // A null word gives a new empty word, not null, together with a line. The caller still owns that
  // word and must destroy it.
  c = binw_1_complement(nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->v, nullptr);
  EXPECT_EQ(c->l, 0u);
  binw_destroy(c);
  EXPECT_EQ(Take(), Line("crypt::binw_1_complement -> %s\n", kPresetErrno));
}

TEST_F(CryptTest, WordOperandsThatAreMissing) {
  t_binw* good = Word(Digits("1"));
  // A word that exists but has no array, despite claiming 4 cells. Together with null it covers
  // both ways an operand can be missing.
  t_binw* hollow = binw_create_empty();
  hollow->l = 4;
  const struct {
    const char* name;
    std::function<t_binw*()> call;
    const char* line;
  } cases[] = {
      {"z_fill null", [] { return binw_z_fill(nullptr, 0); }, "crypt::binw_z_fill -> %s\n"},
      {"z_fill hollow", [&] { return binw_z_fill(hollow, 0); }, "crypt::binw_z_fill -> %s\n"},
      {"add null a", [&] { return binw_add(nullptr, good); }, "crypt::binw_add -> %s\n"},
      {"add hollow a", [&] { return binw_add(hollow, good); }, "crypt::binw_add -> %s\n"},
      {"add null b", [&] { return binw_add(good, nullptr); }, "crypt::binw_add -> %s\n"},
      {"add hollow b", [&] { return binw_add(good, hollow); }, "crypt::binw_add -> %s\n"},
      {"not null", [] { return binw_not(nullptr); }, "crypt::binw_not -> %s\n"},
      {"not hollow", [&] { return binw_not(hollow); }, "crypt::binw_not -> %s\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set again for each case, since the calls and checks in between may have changed errno.
    PresetErrno();
    EXPECT_EQ(c.call(), nullptr);
    EXPECT_EQ(Take(), Line(c.line, kPresetErrno));
  }
  PresetErrno();
  binw_destroy(nullptr);
  EXPECT_EQ(Take(), Line("crypt::binw_destroy -> %s\n", kPresetErrno));
  PresetErrno();
  EXPECT_EQ(bktest::CaptureStdout([] { binw_display(nullptr); }), "");
  EXPECT_EQ(Take(), Line("crypt::binw_display -> %s\n", kPresetErrno));
  // A hollow word gets past binw_display and is reported by bit_display, so the line names the
  // inner function, unlike the null word just above.
  PresetErrno();
  EXPECT_EQ(bktest::CaptureStdout([&] { binw_display(hollow); }), "");
  EXPECT_EQ(Take(), Line("crypt::bit_display -> %s\n", kPresetErrno));
  binw_destroy(good);
  binw_destroy(hollow);
}

// The masks of 64 cells on each path, for the values at the edges of the
// signed saturation the vector code relies on as well as 0 and 1.
TEST(Crypt, CellMasksOnEveryPathMatchTheCells) {
  // 0x7fff and 0x8000 are the largest and the most negative signed 16-bit values, and 0x100 and
  // 0x101 look like 0 and 1 if only the low byte is kept.
  const uint16_t kValues[] = {0,     1,     2,      0x7f,   0x80,   0xff,
                              0x100, 0x101, 0x7fff, 0x8000, 0x8001, 0xffff};
  std::mt19937 rng(64);
  for (int round = 0; round < 2000; ++round) {
    uint16_t cells[64];
    for (uint16_t& c : cells) c = rng() % 3 != 0 ? rng() % 2 : kValues[rng() % std::size(kValues)];
    uint64_t one = 0, valid = 0;
    for (unsigned i = 0; i < 64; ++i) {
      // Bit i stands for cell i: one marks cells equal to 1, valid marks cells of 0 or 1. Cells 1,
      // 0, 2 give one = 1 and valid = 3. The comparison is widened to 64 bits before the shift, as
      // i goes up to 63.
      one |= uint64_t{cells[i] == 1} << i;
      valid |= uint64_t{cells[i] <= 1} << i;
    }
    for (const basekit::internal::Path path : basekit::internal::kPaths) {
      // Paths reported as unavailable are skipped, so a passing run vouches only for those
      // available where it ran.
      if (!basekit::internal::available(path)) continue;
      const basekit::internal::CellMasks m = basekit::internal::pack_cells(cells, path);
      ASSERT_EQ(m.one, one) << basekit::internal::path_name(path) << " round " << round;
      ASSERT_EQ(m.valid, valid) << basekit::internal::path_name(path) << " round " << round;
    }
  }
}

}  // namespace
