// The typed-array family seen through one struct per element type (those of
// the test support), so that typed test suites run every case over the
// thirteen types.
#ifndef BASEKIT_TESTS_PTROP_TEST_API_H_
#define BASEKIT_TESTS_PTROP_TEST_API_H_

#include <cerrno>
#include <string>

#include "bktest.h"
#include "typed_arrays.h"

namespace ptrop_test {

using AllTypes = bktypes::AllApis::As<::testing::Types>;

class TypeNames {
 public:
  template <class A>
  static std::string GetName(int) {
    return A::code;
  }
};

// The log line "<group>::<op>_<n>D_<code> -> <strerror(err)>\n".
inline std::string Line(const char* group, const char* op, int n, const char* code,
                        int err = ENOMEM) {
  const std::string fmt =
      std::string(group) + "::" + op + "_" + std::to_string(n) + "D_" + code + " -> %s\n";
  return bktest::Line(fmt.c_str(), err);
}

}  // namespace ptrop_test

#endif  // BASEKIT_TESTS_PTROP_TEST_API_H_
