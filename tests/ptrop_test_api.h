// The typed-array family seen through one struct per element type, so that
// typed test suites can run every case over the thirteen types.
#ifndef BASEKIT_TESTS_PTROP_TEST_API_H_
#define BASEKIT_TESTS_PTROP_TEST_API_H_

#include <cerrno>
#include <string>

#include "basekit/ptrop.h"
#include "bktest.h"

namespace ptrop_test {

#define PTROP_TEST_API_(t, E)                              \
  struct Api_##t {                                         \
    using T = E;                                           \
    using D1 = t_1D##t;                                    \
    using D2 = t_2D##t;                                    \
    using D3 = t_3D##t;                                    \
    static constexpr const char* code = #t;                \
    static constexpr auto allocate1 = allocate_1D_##t;     \
    static constexpr auto allocate2 = allocate_2D_##t;     \
    static constexpr auto allocate3 = allocate_3D_##t;     \
    static constexpr auto deallocate1 = deallocate_1D_##t; \
    static constexpr auto deallocate2 = deallocate_2D_##t; \
    static constexpr auto deallocate3 = deallocate_3D_##t; \
    static constexpr auto display1 = display_1D_##t;       \
    static constexpr auto display2 = display_2D_##t;       \
    static constexpr auto display3 = display_3D_##t;       \
    static constexpr auto create1 = create_1D_##t;         \
    static constexpr auto create2 = create_2D_##t;         \
    static constexpr auto create3 = create_3D_##t;         \
    static constexpr auto destroy1 = destroy_1D_##t;       \
    static constexpr auto destroy2 = destroy_2D_##t;       \
    static constexpr auto destroy3 = destroy_3D_##t;       \
    static constexpr auto displayda1 = displayda_1D_##t;   \
    static constexpr auto displayda2 = displayda_2D_##t;   \
    static constexpr auto displayda3 = displayda_3D_##t;   \
  };
BASEKIT_PTROP_TYPES(PTROP_TEST_API_)
#undef PTROP_TEST_API_

using AllTypes = ::testing::Types<Api_c, Api_uc, Api_s, Api_us, Api_i, Api_ui, Api_li, Api_uli,
                                  Api_lli, Api_ulli, Api_f, Api_d, Api_ld>;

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
