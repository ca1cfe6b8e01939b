/*
 * Checks that the version macros agree with each other, and that the string basekit_version()
 * returns at run time matches the header this test was compiled with.
 */
#include "basekit/version.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The macros are plain integers, usable by the preprocessor.
#if !(BASEKIT_VERSION_MAJOR >= 0 && BASEKIT_VERSION_MINOR >= 0 && BASEKIT_VERSION_PATCH >= 0)
#error "the version macros are not integers"
#endif

TEST(VersionTest, StringIsMadeOfTheNumbers) {
  // std::to_string adds no padding, so 1, 2 and 3 must give exactly "1.2.3", with no suffix.
  EXPECT_EQ(BASEKIT_VERSION_STRING, std::to_string(BASEKIT_VERSION_MAJOR) + "." +
                                        std::to_string(BASEKIT_VERSION_MINOR) + "." +
                                        std::to_string(BASEKIT_VERSION_PATCH));
}

TEST(VersionTest, LinkedLibraryIsTheOneOfTheHeaders) {
  // Stops the test on null, since EXPECT_STREQ would only report a mismatch.
  ASSERT_NE(basekit_version(), nullptr);
  EXPECT_STREQ(basekit_version(), BASEKIT_VERSION_STRING);
}

}  // namespace
