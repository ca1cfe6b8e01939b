/*
 * Checks that a t_dictionnary holds the right twelve character sets and gives back all its memory.
 * The table kSets pairs each member with its expected characters, and the first test walks it
 * beside a parallel list of sizes. The other tests open a FaultWindow before the first allocation,
 * so that its live block count must return to zero once dictionnary_destroy has run. Each test
 * ends by comparing Log() with the exact lines expected, which is empty text unless a null record
 * was passed.
 */
#include "basekit/dictionnary.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "basekit/ptrop.h"
#include "basekit/str.h"
#include "bktest.h"

namespace {

using bktest::Line;

class DictionnaryTest : public bktest::LogTest {};

// The text starts with code 0, so it has to be handled by its length and not as a C string.
std::string Codes(int n) {
  std::string t;
  for (int k = 0; k < n; ++k) t += static_cast<char>(k);
  return t;
}

const std::string kLower = "abcdefghijklmnopqrstuvwxyz";
const std::string kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const std::string kDigits = "0123456789";

// The members in declaration order with the characters each must hold.
const struct {
  const char* name;
  t_1Dc* t_dictionnary::*member;
  std::string chars;
} kSets[] = {
    {"numeric", &t_dictionnary::numeric, kDigits},
    {"alpha", &t_dictionnary::alpha, kLower},
    {"ALPHA", &t_dictionnary::ALPHA, kUpper},
    {"Alpha", &t_dictionnary::Alpha, kLower + kUpper},
    {"alpha_numeric", &t_dictionnary::alpha_numeric, kLower + kDigits},
    {"ALPHA_numeric", &t_dictionnary::ALPHA_numeric, kUpper + kDigits},
    {"Alpha_numeric", &t_dictionnary::Alpha_numeric, kLower + kUpper + kDigits},
    {"hexa_numeric", &t_dictionnary::hexa_numeric, kDigits},
    {"hexa_alpha", &t_dictionnary::hexa_alpha, "ABCDEF"},
    {"hexa", &t_dictionnary::hexa, "ABCDEF" + kDigits},
    {"ascii", &t_dictionnary::ascii, Codes(128)},
    {"asciie", &t_dictionnary::asciie, Codes(256)},
};

TEST_F(DictionnaryTest, TwelveSetsWithTheirRoomsAndContents) {
  // Same order as kSets, since index i reads both. Each size is the character count plus a
  // terminator: 10 digits give 11, 256 codes give 257.
  const uint64_t rooms[] = {11, 27, 27, 53, 37, 37, 63, 11, 7, 17, 129, 257};
  t_dictionnary* d = dictionnary_create();
  ASSERT_NE(d, nullptr);
  for (std::size_t i = 0; i < std::size(kSets); ++i) {
    SCOPED_TRACE(kSets[i].name);
    const t_1Dc* set = d->*kSets[i].member;
    ASSERT_NE(set, nullptr);
    ASSERT_NE(set->da, nullptr);
    EXPECT_EQ(set->x, rooms[i]);
    // The length is passed because ascii and asciie begin with a zero byte, where a plain C string
    // conversion would stop.
    EXPECT_EQ(std::string(set->da, set->x), kSets[i].chars + '\0');
  }
  // The code tables read as empty texts; each code stands at its own position.
  EXPECT_EQ(str_length(d->ascii->da), 0u);
  EXPECT_EQ(d->ascii->da[127], '\x7f');
  EXPECT_EQ(d->asciie->da[255], '\xff');
  EXPECT_EQ(d->asciie->da[256], '\0');
  dictionnary_destroy(d);
  EXPECT_EQ(Log(), "");
}

TEST_F(DictionnaryTest, InitializeFillsACallersRecord) {
  bktest::FaultWindow w;
  // From malloc, because dictionnary_destroy releases the record along with its sets; a record on
  // the stack could not be passed to it.
  auto* d = static_cast<t_dictionnary*>(std::malloc(sizeof(t_dictionnary)));
  ASSERT_EQ(dictionnary_initialize(d), d);
  EXPECT_EQ(std::string(d->hexa->da), "ABCDEF0123456789");
  // Only the record and its twelve sets stay: the composed sources are gone.
  EXPECT_EQ(w.live_blocks(), 1u + 2u * 12u);
  dictionnary_destroy(d);
  w.stop();
  EXPECT_EQ(w.live_blocks(), 0u);
  EXPECT_EQ(Log(), "");
}

TEST_F(DictionnaryTest, NullArguments) {
  bktest::FaultWindow w;
  PresetErrno();
  EXPECT_EQ(dictionnary_initialize(nullptr), nullptr);
  // Set again because the call before may have changed errno, and both expected lines carry the
  // preset value.
  PresetErrno();
  dictionnary_destroy(nullptr);
  w.stop();
  EXPECT_EQ(w.live_blocks(), 0u);  // the sources made before the test were released
  EXPECT_EQ(Log(), Line("dictionnary::dictionnary_initialize -> %s\n", kPresetErrno) +
                       Line("dictionnary::dictionnary_destroy -> %s\n", kPresetErrno));
}

TEST_F(DictionnaryTest, DestroySkipsNullMembers) {
  bktest::FaultWindow w;
  t_dictionnary* d = dictionnary_create();
  ASSERT_NE(d, nullptr);
  for (auto* t_dictionnary::*member :
       {&t_dictionnary::numeric, &t_dictionnary::hexa, &t_dictionnary::asciie}) {
    // Released by hand first, or its two blocks would still count as live at the end; the null
    // then keeps dictionnary_destroy from releasing it twice.
    destroy_1D_c(d->*member);
    d->*member = nullptr;
  }
  dictionnary_destroy(d);
  w.stop();
  EXPECT_EQ(w.live_blocks(), 0u);
  EXPECT_EQ(Log(), "");
}

}  // namespace
