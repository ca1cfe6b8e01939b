// The C++ layer of <basekit/basekit.hpp>: its handles (moved, released,
// empty), their views, the functions over each unit, and, under allocation
// faults, the same allocations, the same log and no leak as the C calls.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "basekit/basekit.hpp"
#include "bktest.h"

namespace {

using bktest::Line;

// ---- allocation sweeps --------------------------------------------------------

// The log of each run of a fault sweep, by failing allocation and mode, and
// the allocation count of the clean run. The sweep itself checks that no run
// leaves a block live.
struct SweepLogs {
  std::map<std::pair<long, bool>, std::string> logs;
  long sites = 0;
};

// Runs body once for each fault run that SweepAllocations hands out and files that run's log under
// its failing allocation and mode. Two bodies that allocate alike produce the same keys, so their
// maps can be compared whole.
SweepLogs Sweep(const std::function<void()>& body) {
  SweepLogs out;
  const bktest::SweepCounts counts = bktest::SweepAllocations([&](bktest::FaultRun& r) {
    // The handles made in body are destroyed before r.call returns, so the log read afterwards
    // also holds whatever their destructors wrote.
    r.call(body);
    out.logs[{r.fail_at(), r.persistent()}] = r.log();
  });
  out.sites = counts.sites;
  return out;
}

// ---- the fixture -------------------------------------------------------------

class LayerTest : public bktest::LogTest {
 protected:
  void SetUp() override {
    bktest::LogTest::SetUp();
    // The path is built from the base fixture's dir(), which is why the base SetUp runs first.
    path_ = dir() + "/input.txt";
    bktest::WriteFile(path_, content());
  }
  // The explicit length keeps the zero inside: 11 characters of the first line, 6 of the next
  // word, the zero, then 5 more make 23. Built from the literal alone, the string would end after
  // 17.
  static std::string content() { return std::string("first line\nsecond\0line\n", 23); }
  const char* path() const { return path_.c_str(); }

  // Runs the C reference and the layer's call under the same sweep: the same
  // allocations, the same log for every failing allocation, nothing live.
  void ExpectSameUnderFaults(const std::function<void()>& c, const std::function<void()>& cpp) {
    // The C body runs first and its result is the expectation; the layer's body is then held to
    // the same number of allocations and, run for run, the same log text.
    const SweepLogs want = Sweep(c);
    const SweepLogs got = Sweep(cpp);
    // Two bodies that allocate nothing would agree without any fault having been tried, so a count
    // of zero is a failure here.
    EXPECT_GT(want.sites, 0);
    EXPECT_EQ(got.sites, want.sites);
    EXPECT_EQ(got.logs, want.logs);
  }

 private:
  std::string path_;
};

// ---- handles: static properties -----------------------------------------------

template <class H>
constexpr bool kMoveOnlyHandle =
    !std::is_copy_constructible_v<H> && !std::is_copy_assignable_v<H> &&
    std::is_nothrow_move_constructible_v<H> && std::is_nothrow_move_assignable_v<H> &&
    std::is_nothrow_default_constructible_v<H> && std::is_nothrow_destructible_v<H> &&
    std::is_nothrow_constructible_v<bool, const H&> && !std::is_convertible_v<H, bool> &&
    !std::is_convertible_v<decltype(std::declval<H&>().get()), H>&& noexcept(
        std::declval<const H&>().get())&& noexcept(std::declval<H&>()
                                                       .release())&& noexcept(std::declval<H&>()
                                                                                  .reset()) &&
    std::is_same_v<decltype(std::declval<H&>().release()), decltype(std::declval<H&>().get())>;

// Besides being move-only, a handle must not convert to bool implicitly nor be built implicitly
// from its own pointer type. The first would let it slip into arithmetic, the second would let a
// raw pointer be taken over, and later released, without the caller asking for it.
static_assert(kMoveOnlyHandle<basekit::bits>);
static_assert(kMoveOnlyHandle<basekit::word>);
static_assert(kMoveOnlyHandle<basekit::text>);
static_assert(kMoveOnlyHandle<basekit::bytes>);
static_assert(kMoveOnlyHandle<basekit::held_text>);
static_assert(kMoveOnlyHandle<basekit::dictionary>);
static_assert(kMoveOnlyHandle<basekit::file_record>);
static_assert(kMoveOnlyHandle<basekit::duration>);
// Through a const array or descriptor the elements are const: element access,
// views and rows, and the array that -> shows of a descriptor.
template <class H, class T, int N>
constexpr bool kConstAccess = [] {
  using C = const H&;
  // N depends on the template, so the branches for other dimensions are discarded uncompiled. A
  // one-dimensional handle is therefore not asked for rows(), nor the others for view().
  if constexpr (N == 1) {
    return std::is_same_v<decltype(std::declval<C>()(0)), const T&> &&
           std::is_same_v<decltype(std::declval<H&>()(0)), T&> &&
           std::is_same_v<decltype(std::declval<C>().view()), std::span<const T>>;
  } else {
    using Rows = decltype(std::declval<C>().rows());
    // The rows must be a range that can be walked more than once and knows its size. Its values
    // are spans of const elements through a const handle and spans of plain elements through a
    // mutable one.
    bool ok = std::ranges::forward_range<Rows> && std::ranges::sized_range<Rows> &&
              std::is_same_v<std::ranges::range_value_t<Rows>, std::span<const T>> &&
              std::is_same_v<std::ranges::range_value_t<decltype(std::declval<H&>().rows())>,
                             std::span<T>>;
    if constexpr (N == 2)
      return ok && std::is_same_v<decltype(std::declval<C>()(0, 0)), const T&> &&
             std::is_same_v<decltype(std::declval<H&>()(0, 0)), T&>;
    else
      return ok && std::is_same_v<decltype(std::declval<C>()(0, 0, 0)), const T&> &&
             std::is_same_v<decltype(std::declval<H&>()(0, 0, 0)), T&>;
  }
}() && [] {
  // This half applies only to a handle whose -> shows a member da, which is the case for a
  // descriptor.
  if constexpr (requires { std::declval<const H&>()->da; }) {
    using P =
        std::conditional_t<N == 1, const T*,
                           std::conditional_t<N == 2, const T* const*, const T* const* const*>>;
    // The const goes down every level: with N of 3 the type is const T* const* const*, so neither
    // an element nor one of the inner row pointers can be changed through a const descriptor.
    return std::is_same_v<decltype(std::declval<const H&>()->da), P>;
  } else {
    // A handle without da has nothing more to prove and passes.
    return true;
  }
}();
// BASEKIT_PTROP_TYPES expands this once for each element type, passing a suffix t, unused here,
// and the type T. The size check allows an array of three dimensions its pointer and three sizes
// and nothing else, on a target where a size is as wide as a pointer.
#define ASSERT_ARRAY_HANDLES_(t, T)                                 \
  static_assert(kMoveOnlyHandle<basekit::array<T, 1>>);             \
  static_assert(kMoveOnlyHandle<basekit::array<T, 2>>);             \
  static_assert(kMoveOnlyHandle<basekit::array<T, 3>>);             \
  static_assert(kMoveOnlyHandle<basekit::descriptor<T, 1>>);        \
  static_assert(kMoveOnlyHandle<basekit::descriptor<T, 2>>);        \
  static_assert(kMoveOnlyHandle<basekit::descriptor<T, 3>>);        \
  static_assert(sizeof(basekit::array<T, 3>) == 4 * sizeof(void*)); \
  static_assert(kConstAccess<basekit::array<T, 1>, T, 1>);          \
  static_assert(kConstAccess<basekit::array<T, 2>, T, 2>);          \
  static_assert(kConstAccess<basekit::array<T, 3>, T, 3>);          \
  static_assert(kConstAccess<basekit::descriptor<T, 1>, T, 1>);     \
  static_assert(kConstAccess<basekit::descriptor<T, 2>, T, 2>);     \
  static_assert(kConstAccess<basekit::descriptor<T, 3>, T, 3>);
BASEKIT_PTROP_TYPES(ASSERT_ARRAY_HANDLES_)
#undef ASSERT_ARRAY_HANDLES_

// A handle is its pointer, plus the count it keeps beside it.
static_assert(sizeof(basekit::text) == sizeof(char*));
// The length of a word is kept in its t_binw record, so the handle needs no count of its own. A
// bare t_bit array has no such record, which is why bits is larger by one uint64_t.
static_assert(sizeof(basekit::word) == sizeof(t_binw*));
static_assert(sizeof(basekit::descriptor<double, 2>) == sizeof(void*));
static_assert(sizeof(basekit::bits) == sizeof(t_bit*) + sizeof(uint64_t));

// Texts, buffers and held texts are contiguous ranges of their characters, of
// const ones through a const handle, and views of them.
template <class H>
constexpr bool kCharacterRange = std::ranges::contiguous_range<H>&& std::ranges::sized_range<H>&&
    std::is_same_v<std::ranges::range_reference_t<H>, char&>&&
        std::is_same_v<std::ranges::range_reference_t<const H>, const char&>&&
            std::is_nothrow_convertible_v<const H&, std::string_view>;
// The conversion to std::string_view that cannot throw is what lets these three handles be passed
// directly to the functions taking a view.
static_assert(kCharacterRange<basekit::text> && kCharacterRange<basekit::bytes> &&
              kCharacterRange<basekit::held_text>);
// Through a const word, held text or duration, -> shows the pointers as ones
// to const.
static_assert(std::is_same_v<decltype(std::declval<const basekit::word&>()->v), const t_bit*>);
// Through a mutable handle the same member keeps its plain pointer type, so the cells can still be
// written.
static_assert(std::is_same_v<decltype(std::declval<basekit::word&>()->v), t_bit*>);
static_assert(std::is_same_v<decltype(std::declval<const basekit::held_text&>()->da), const char*>);
static_assert(
    std::is_same_v<decltype(std::declval<const basekit::duration&>()->sec), const double*>);

// A scope puts back the log destination it found when it ends. A copy or a moved-to scope would
// raise the question of which of the two does so, hence neither is allowed.
static_assert(!std::is_copy_constructible_v<basekit::log_scope>);
static_assert(!std::is_move_constructible_v<basekit::log_scope>);
static_assert(std::is_nothrow_default_constructible_v<basekit::log_scope>);
static_assert(std::is_nothrow_constructible_v<basekit::log_scope, const char*> &&
              std::is_nothrow_constructible_v<basekit::log_scope, FILE*>);

// Const handles give const views; the functions do not throw.
static_assert(
    std::is_same_v<decltype(std::declval<const basekit::bits&>().view()), std::span<const t_bit>>);
// The same call on a mutable handle gives a span that can be written through; the constness of the
// handle alone decides which one is chosen.
static_assert(std::is_same_v<decltype(std::declval<basekit::bits&>().view()), std::span<t_bit>>);
static_assert(std::is_same_v<decltype(std::declval<const basekit::array<int, 2>&>().row(0)),
                             std::span<const int>>);
static_assert(
    std::is_same_v<decltype(std::declval<const basekit::descriptor<float, 3>&>().row(0, 0)),
                   std::span<const float>>);
static_assert(
    std::is_same_v<decltype(std::declval<const basekit::text&>().view()), std::string_view>);
// The operand of noexcept is not evaluated: none of these calls runs and no file is opened. Only
// the declarations are tested, including the conversions of the arguments.
static_assert(
    noexcept(basekit::dec_to_bin(1)) && noexcept(basekit::zeros<long double>(1, 2, 3)) && noexcept(
        basekit::read_file(
            "")) && noexcept(basekit::make_duration(1.0)) && noexcept(basekit::search("", "")));
// The routines that read up to a terminator take a terminated text (a C
// string, a std::string, a text or held_text handle), never a view.
template <class V>
constexpr bool kTakesTerminated = requires(V v) {
  // The value is true only if all three calls compile for V. A false therefore says that at least
  // one of them refuses the type, not that each of them does.
  basekit::extract(v, '[', ']');
  basekit::concat(v, v);
  basekit::hold(v);
};
static_assert(kTakesTerminated<const char*> && kTakesTerminated<const std::string&> &&
              kTakesTerminated<const basekit::text&> &&
              kTakesTerminated<const basekit::held_text&> && !kTakesTerminated<std::string_view> &&
              !kTakesTerminated<const basekit::bytes&>);
static_assert(noexcept(basekit::find("", "")) && noexcept(basekit::count("", "")));
// Only the thirteen element types have arrays.
static_assert(basekit::element<char> && basekit::element<long double> &&
              !basekit::element<signed char> && !basekit::element<bool>);

// ---- handles: moved, released, empty -------------------------------------------

// One kind of handle: how to get a full one, and how C releases its pointer.
struct BitsKind {
  using H = basekit::bits;
  // The path goes unused in the kinds that read no file. Every Make accepts it all the same, so
  // that the typed tests can call each kind in one way.
  static H Make(const char*) { return basekit::dec_to_bin(-5); }
  // release() empties the handle and gives up its pointer, so the C routine is the only one to
  // free it and the handle's destructor finds nothing left.
  static void Free(H& h) { bit_destroy(h.release()); }
};
struct WordKind {
  using H = basekit::word;
  static H Make(const char*) { return basekit::dec_to_binw(-5); }
  static void Free(H& h) { binw_destroy(h.release()); }
};
struct TextKind {
  using H = basekit::text;
  static H Make(const char*) { return basekit::copy("abc"); }
  static void Free(H& h) { deallocate_1D_c(h.release()); }
};
struct BytesKind {
  using H = basekit::bytes;
  static H Make(const char* p) { return basekit::read_bytes(p); }
  // The buffer is a plain character array, like a text, and goes back through the same routine.
  static void Free(H& h) { deallocate_1D_c(h.release()); }
};
struct HeldKind {
  using H = basekit::held_text;
  static H Make(const char*) { return basekit::hold("abc"); }
  // A held text is a t_1Dc record with its characters behind it, so it needs the routine that
  // destroys the record, not the one for a bare array.
  static void Free(H& h) { destroy_1D_c(h.release()); }
};
struct DictionaryKind {
  using H = basekit::dictionary;
  static H Make(const char*) { return basekit::make_dictionary(); }
  static void Free(H& h) { dictionnary_destroy(h.release()); }
};
struct FileKind {
  using H = basekit::file_record;
  static H Make(const char* p) { return basekit::read_record(p); }
  static void Free(H& h) { file_destroy(h.release()); }
};
struct DurationKind {
  using H = basekit::duration;
  static H Make(const char*) { return basekit::make_duration(90.0); }
  static void Free(H& h) { time_destroy_structure(h.release()); }
};
template <class T, int N>
struct ArrayKind {
  using H = basekit::array<T, N>;
  static H Make(const char*) {
    // Only the line for the chosen N is compiled. The others would return an array of another
    // dimension, which does not convert to H.
    if constexpr (N == 1) return basekit::zeros<T>(3);
    if constexpr (N == 2) return basekit::zeros<T>(2, 3);
    if constexpr (N == 3) return basekit::zeros<T>(2, 3, 4);
  }
  static void Free(H& h) {
    using E = basekit::element_traits<T>;
    // The sizes are read before release() empties the handle, because the C routines below need
    // them to find the inner arrays.
    const auto s = h.sizes();
    if constexpr (N == 1) E::deallocate1(h.release());
    if constexpr (N == 2) E::deallocate2(h.release(), s[0]);
    // Only the leading sizes are passed, 2 and 3 for the array of 2 x 3 x 4 made above; the length
    // of the innermost rows is not needed to free them.
    if constexpr (N == 3) E::deallocate3(h.release(), s[0], s[1]);
  }
};
template <class T, int N>
struct DescriptorKind {
  using H = basekit::descriptor<T, N>;
  static H Make(const char*) {
    if constexpr (N == 1) return basekit::zeros_descriptor<T>(3);
    if constexpr (N == 2) return basekit::zeros_descriptor<T>(2, 3);
    if constexpr (N == 3) return basekit::zeros_descriptor<T>(2, 3, 4);
  }
  // Unlike the bare arrays above, a descriptor is destroyed through its record alone, so no sizes
  // have to be saved first.
  static void Free(H& h) {
    using E = basekit::element_traits<T>;
    if constexpr (N == 1) E::destroy1(h.release());
    if constexpr (N == 2) E::destroy2(h.release());
    if constexpr (N == 3) E::destroy3(h.release());
  }
};

// The kinds: the eight single handles, then an array and a descriptor of
// every element type in every dimension.
template <class First, class... Rest>
struct DropFirst {
  using type = ::testing::Types<Rest...>;
};
// Each expansion starts with its own comma, so the expansions can follow DurationKind and one
// another without a separator. With thirteen element types they add 13 * 6 = 78 kinds to the eight
// single ones.
#define KINDS_OF_ELEMENT_(t, T)                                                                    \
  , ArrayKind<T, 1>, ArrayKind<T, 2>, ArrayKind<T, 3>, DescriptorKind<T, 1>, DescriptorKind<T, 2>, \
      DescriptorKind<T, 3>
using Kinds = DropFirst<void, BitsKind, WordKind, TextKind, BytesKind, HeldKind, DictionaryKind,
                        FileKind, DurationKind BASEKIT_PTROP_TYPES(KINDS_OF_ELEMENT_)>::type;
#undef KINDS_OF_ELEMENT_

// Each test below runs once for every kind in Kinds, with TypeParam naming the kind. Deriving from
// LayerTest gives it the input file that Make may need and a log to inspect.
template <class K>
class HandleTest : public LayerTest {};
TYPED_TEST_SUITE(HandleTest, Kinds);

// The C release routines write a line when given a null; time_destroy_structure does, for one. An
// empty log at the end therefore shows that the handle tested its pointer before calling them, in
// release, reset, both moves and the destructors.
TYPED_TEST(HandleTest, EmptyHandlesReleaseNothingAndLogNothing) {
  using H = typename TypeParam::H;
  {
    // The handles live in an inner block so that their destructors have run before the log is
    // read.
    H h;
    EXPECT_FALSE(h);
    EXPECT_EQ(h.get(), nullptr);
    EXPECT_EQ(h.release(), nullptr);
    h.reset();
    H moved(std::move(h));
    EXPECT_FALSE(moved);
    h = std::move(moved);
    EXPECT_FALSE(h);
  }
  EXPECT_EQ(this->Log(), "");  // no release routine was given a null
}

// Follows ownership by counting live blocks. The cost of one full handle is measured first, and
// after each move, release, reset and destruction the count must be zero, one or two times that
// figure: a leak leaves it too high.
TYPED_TEST(HandleTest, MovedReleasedAndReset) {
  using H = typename TypeParam::H;
  bktest::FaultWindow t;  // counts the blocks the handles hold
  {
    H a = TypeParam::Make(this->path());
    ASSERT_TRUE(a);
    // The figure is measured because it differs from kind to kind: a duration, for example, holds
    // its record and six separate arrays, while a text is a single character array.
    const std::size_t one = t.live_blocks();
    ASSERT_GT(one, 0u);
    const auto p = a.get();

    H b(std::move(a));  // construction takes the pointer over
    // Reading a after the move is intended: a moved-from handle is required to be empty, not
    // merely valid.
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), p);

    // c is filled by a call of its own so that the assignment below has something to release. With
    // an empty c, an assignment that forgot the old pointer would go unnoticed.
    H c = TypeParam::Make(this->path());
    ASSERT_TRUE(c);
    EXPECT_EQ(t.live_blocks(), 2 * one);
    c = std::move(b);  // assignment releases what c held
    EXPECT_EQ(t.live_blocks(), one);
    EXPECT_FALSE(b);
    // The pointer made for a has now passed through b into c unchanged: moving hands over the
    // block and copies nothing.
    EXPECT_EQ(c.get(), p);

    TypeParam::Free(c);  // released: C owns it now, and C frees it
    EXPECT_FALSE(c);
    EXPECT_EQ(t.live_blocks(), 0u);

    H d = TypeParam::Make(this->path());
    d.reset();
    EXPECT_FALSE(d);
    EXPECT_EQ(t.live_blocks(), 0u);

    // e is left full on purpose, so that only its destructor can bring the count back to zero
    // after the block.
    H e = TypeParam::Make(this->path());
    EXPECT_EQ(t.live_blocks(), one);
  }
  EXPECT_EQ(t.live_blocks(), 0u);  // e released at the end of its scope
  EXPECT_EQ(this->Log(), "");
}

// ---- typed arrays: 13 element types x 3 dimensions -------------------------------

template <class T, int N>
struct Case {
  using E = T;
  // Case packs an element type and a dimension into one type, because a typed suite takes a single
  // type for each of its runs.
  static constexpr int n = N;
};
// The first expansion also begins with a comma and needs an entry before it. That entry is void,
// which DropFirst takes off again.
#define CASES_OF_ELEMENT_(t, T) , Case<T, 1>, Case<T, 2>, Case<T, 3>
using Cases = DropFirst<void BASEKIT_PTROP_TYPES(CASES_OF_ELEMENT_)>::type;
#undef CASES_OF_ELEMENT_

class CaseNames {
 public:
  template <class C>
  static std::string GetName(int) {
    // The first operand is made a std::string so that + joins text. An element code of d with an n
    // of 2 gives the name d_2D.
    return std::string(basekit::element_traits<typename C::E>::code) + "_" + std::to_string(C::n) +
           "D";
  }
};

template <class C>
class ArrayTest : public LayerTest {
 protected:
  using T = typename C::E;
  static constexpr int N = C::n;
  using E = basekit::element_traits<T>;
  // Three different sizes, so that two dimensions taken in the wrong order show up. A case of N
  // dimensions uses the first N of them.
  static constexpr std::array<uint64_t, 3> kSizes = {2, 3, 4};
  // Multiplies the first N sizes: 2, 6 or 24 elements for one, two or three dimensions.
  static uint64_t Count() {
    uint64_t n = 1;
    for (int d = 0; d < N; ++d) n *= kSizes[d];
    return n;
  }

  // Every element of h in index order, through the layer's views and through
  // the raw array, as pairs of references.
  // The raw array of an array or of a descriptor.
  template <class H>
  static auto Raw(H& h) {
    // The test for da is made at compile time, so get() is used only for a handle that shows no
    // such member.
    if constexpr (requires { h->da; })
      return h->da;
    else
      return h.get();
  }

  // Calls f with each element twice, once as the view shows it and once as the raw pointers reach
  // it, together with a running index. On the way it checks that every view has the length of its
  // dimension, since a view too long would not show in the elements alone.
  template <class H, class F>
  static void ForEach(H& h, F f) {
    auto raw = Raw(h);
    // k counts in row order, the last index running fastest. In three dimensions the element
    // [1][2][3] gets 1 * 12 + 2 * 4 + 3 = 23, the last of 24.
    uint64_t k = 0;
    if constexpr (N == 1) {
      for (uint64_t i = 0; i < kSizes[0]; ++i) f(h.view()[i], raw[i], k++);
      EXPECT_EQ(h.view().size(), kSizes[0]);
    } else if constexpr (N == 2) {
      for (uint64_t i = 0; i < kSizes[0]; ++i) {
        EXPECT_EQ(h.row(i).size(), kSizes[1]);
        for (uint64_t j = 0; j < kSizes[1]; ++j) f(h.row(i)[j], raw[i][j], k++);
      }
    } else {
      for (uint64_t i = 0; i < kSizes[0]; ++i)
        for (uint64_t j = 0; j < kSizes[1]; ++j) {
          EXPECT_EQ(h.row(i, j).size(), kSizes[2]);
          for (uint64_t l = 0; l < kSizes[2]; ++l) f(h.row(i, j)[l], raw[i][j][l], k++);
        }
    }
  }

  template <class H>
  static void ExpectSizes(const H& h) {
    EXPECT_EQ(h.x(), kSizes[0]);
    // The compile-time tests keep y() and z() out of the cases whose handles have too few
    // dimensions for them.
    if constexpr (N >= 2) {
      EXPECT_EQ(h.y(), kSizes[1]);
    }
    if constexpr (N == 3) {
      EXPECT_EQ(h.z(), kSizes[2]);
    }
  }

  // Zero at first; what is written through the views is what the raw array
  // holds, and const views read the same.
  template <class H>
  static void ExpectViews(H& h) {
    // Comparing addresses as well as values shows that the view refers to the array itself. A view
    // over a copy would also read zero, and would pass a comparison of values.
    ForEach(h, [](T& v, T& r, uint64_t) { EXPECT_TRUE(v == T(0) && &v == &r); });
    // k % 9 + 1 stays between 1 and 9, which every element type can hold, char included, and
    // differs from the zero that each element starts with. A write that went astray therefore
    // leaves a visible zero.
    ForEach(h, [](T& v, T&, uint64_t k) { v = static_cast<T>(k % 9 + 1); });
    ForEach(h, [](T&, T& r, uint64_t k) { EXPECT_TRUE(r == static_cast<T>(k % 9 + 1)); });
    // The second row (of the first plane) through a const handle.
    const H& c = h;
    // One dimension has no second row, so there the elements from index 1 on stand in for it.
    const std::span<const T> row = [&] {
      if constexpr (N == 1)
        return c.view().subspan(1);
      else if constexpr (N == 2)
        return c.row(1);
      else
        return c.row(0, 1);
    }();
    // The index that ForEach gave the first element of that row: 1 in one dimension, 3 for row 1
    // of 2 x 3, 4 for row (0, 1) of 2 x 3 x 4. In the last case the row must then hold 5, 6, 7 and
    // 8.
    const uint64_t first = N == 1 ? 1 : kSizes[N - 1];
    // With an empty row the loop below would compare nothing and pass.
    ASSERT_FALSE(row.empty());
    for (uint64_t k = 0; k < row.size(); ++k)
      EXPECT_TRUE(row[k] == static_cast<T>((first + k) % 9 + 1));
  }

  // Element access reaches the raw elements, through a const handle too; the
  // rows are those of the raw array, in order.
  template <class H>
  static void ExpectElementsAndRows(H& h) {
    const H& c = h;
    auto raw = Raw(h);
    // Collects, from the raw pointers, the address at which each row starts, in index order;
    // rows() is compared with this list further down.
    std::vector<const T*> starts;
    for (uint64_t i = 0; i < kSizes[0]; ++i) {
      if constexpr (N == 1) {
        // Addresses are compared rather than values, because the values written by ExpectViews
        // repeat after nine elements and could hide a wrong index.
        EXPECT_TRUE(&h(i) == &raw[i] && &c(i) == &raw[i]);
        // One dimension has no rows, so starts stays empty and is not looked at again.
        continue;
      } else {
        for (uint64_t j = 0; j < kSizes[1]; ++j) {
          if constexpr (N == 2) {
            EXPECT_TRUE(&h(i, j) == &raw[i][j] && &c(i, j) == &raw[i][j]);
          } else {
            for (uint64_t l = 0; l < kSizes[2]; ++l)
              EXPECT_TRUE(&h(i, j, l) == &raw[i][j][l] && &c(i, j, l) == &raw[i][j][l]);
          }
        }
        if constexpr (N == 2) {
          starts.push_back(raw[i]);
        } else {
          // Three dimensions give a row for each pair of leading indices, here 2 * 3 = 6 rows of 4
          // elements.
          for (uint64_t j = 0; j < kSizes[1]; ++j) starts.push_back(raw[i][j]);
        }
      }
    }
    if constexpr (N >= 2) {
      // The rows of the mutable and of the const handle are gathered apart, as their spans differ
      // in type. Both lists are compared with starts in order, so a row that is missing, repeated
      // or out of place fails.
      std::vector<const T*> got, got_const;
      for (const std::span<T> r : h.rows()) {
        EXPECT_EQ(r.size(), kSizes[N - 1]);
        got.push_back(r.data());
      }
      std::ranges::transform(c.rows(), std::back_inserter(got_const),
                             [](std::span<const T> r) { return r.data(); });
      EXPECT_EQ(got, starts);
      EXPECT_EQ(got_const, starts);
      EXPECT_EQ(c.rows().size(), starts.size());
    }
  }

  static basekit::array<T, N> Zeros() {
    if constexpr (N == 1) return basekit::zeros<T>(kSizes[0]);
    if constexpr (N == 2) return basekit::zeros<T>(kSizes[0], kSizes[1]);
    if constexpr (N == 3) return basekit::zeros<T>(kSizes[0], kSizes[1], kSizes[2]);
  }
  static basekit::descriptor<T, N> ZerosDescriptor() {
    if constexpr (N == 1) return basekit::zeros_descriptor<T>(kSizes[0]);
    if constexpr (N == 2) return basekit::zeros_descriptor<T>(kSizes[0], kSizes[1]);
    if constexpr (N == 3) return basekit::zeros_descriptor<T>(kSizes[0], kSizes[1], kSizes[2]);
  }
  // The C calls the layer stands for.
  static auto CAllocate() {
    // The one-dimensional routine is given its size as a long double, the other two take theirs as
    // integers. A small whole number such as 2 converts exactly.
    if constexpr (N == 1) return E::allocate1(static_cast<long double>(kSizes[0]));
    if constexpr (N == 2) return E::allocate2(kSizes[0], kSizes[1]);
    if constexpr (N == 3) return E::allocate3(kSizes[0], kSizes[1], kSizes[2]);
  }
  static void CDeallocate(typename basekit::array<T, N>::pointer p) {
    if constexpr (N == 1) E::deallocate1(p);
    if constexpr (N == 2) E::deallocate2(p, kSizes[0]);
    if constexpr (N == 3) E::deallocate3(p, kSizes[0], kSizes[1]);
  }
  static void CDisplay(typename basekit::array<T, N>::pointer p, const char* title) {
    if constexpr (N == 1) E::display1(p, kSizes[0], title);
    if constexpr (N == 2) E::display2(p, kSizes[0], kSizes[1], title);
    if constexpr (N == 3) E::display3(p, kSizes[0], kSizes[1], kSizes[2], title);
  }
  static auto CCreate() {
    if constexpr (N == 1) return E::create1(kSizes[0]);
    if constexpr (N == 2) return E::create2(kSizes[0], kSizes[1]);
    if constexpr (N == 3) return E::create3(kSizes[0], kSizes[1], kSizes[2]);
  }
  template <class R>
  static void CDestroy(R* r) {
    if constexpr (N == 1) E::destroy1(r);
    if constexpr (N == 2) E::destroy2(r);
    if constexpr (N == 3) E::destroy3(r);
  }
  template <class R>
  static void CDisplayda(const R* r, const char* title) {
    if constexpr (N == 1) E::displayda1(r, title);
    if constexpr (N == 2) E::displayda2(r, title);
    if constexpr (N == 3) E::displayda3(r, title);
  }
  // Builds the line that the C routine logs when it refuses a null. For op display, N of 2 and a
  // code of d the format is display_da::display_2D_d -> %s, filled with the text of the errno
  // value that the test sets beforehand.
  static std::string DisplayLine(const char* op) {
    const std::string fmt =
        std::string("display_da::") + op + "_" + std::to_string(N) + "D_" + E::code + " -> %s\n";
    return Line(fmt.c_str(), kPresetErrno);
  }
};
TYPED_TEST_SUITE(ArrayTest, Cases, CaseNames);

TYPED_TEST(ArrayTest, ZerosGivesTheSizesAndViewsOfTheArray) {
  auto a = TestFixture::Zeros();
  ASSERT_TRUE(a);
  TestFixture::ExpectSizes(a);
  // ExpectViews first demands zeros, so it has to come before anything that writes. It leaves the
  // values 1 to 9 behind, which the two listings below then print.
  TestFixture::ExpectViews(a);
  TestFixture::ExpectElementsAndRows(a);
  // The listing is display_<n>D_<t> of the same array and sizes.
  const std::string got = bktest::CaptureStdout([&] { basekit::display(a, "t"); });
  const std::string want = bktest::CaptureStdout([&] { TestFixture::CDisplay(a.get(), "t"); });
  EXPECT_EQ(got, want);
  // Two empty listings would also be equal. Asking for more than three characters per element, 72
  // for the 24 elements of a 3D case, rules that out.
  EXPECT_GT(got.size(), 3 * TestFixture::Count());
  EXPECT_EQ(this->Log(), "");
}

TYPED_TEST(ArrayTest, ZerosDescriptorGivesTheRecordAndViewsOfItsArray) {
  auto d = TestFixture::ZerosDescriptor();
  ASSERT_TRUE(d);
  // A record can exist while its array does not. The handle must not count as full in that state,
  // and everything below reads through da.
  ASSERT_NE(d->da, nullptr);
  TestFixture::ExpectSizes(d);
  TestFixture::ExpectViews(d);
  TestFixture::ExpectElementsAndRows(d);
  const std::string got = bktest::CaptureStdout([&] { basekit::display(d, "t"); });
  const std::string want = bktest::CaptureStdout([&] { TestFixture::CDisplayda(d.get(), "t"); });
  EXPECT_EQ(got, want);
  EXPECT_EQ(this->Log(), "");
}

// An empty handle reports sizes of zero and passes its null on to display. The refusal seen here
// is the C routine's own: nothing on standard output and one line in the log.
TYPED_TEST(ArrayTest, EmptyHandlesReachTheCRoutinesAsNull) {
  const basekit::array<typename TestFixture::T, TestFixture::N> a;
  const basekit::descriptor<typename TestFixture::T, TestFixture::N> d;
  EXPECT_EQ(a.x(), 0u);
  EXPECT_EQ(d.x(), 0u);
  if constexpr (TestFixture::N == 1) {
    EXPECT_TRUE(a.view().empty() && d.view().empty());
  } else {
    EXPECT_TRUE(std::ranges::empty(a.rows()) && std::ranges::empty(d.rows()));
  }
  // The logged line ends in the text of errno, so errno gets a known value just before the call.
  // The same is done again before the second one.
  this->PresetErrno();
  EXPECT_EQ(bktest::CaptureStdout([&] { basekit::display(a, "t"); }), "");
  EXPECT_EQ(this->Log(), TestFixture::DisplayLine("display"));
  // Cleared so that the next comparison sees the line of the descriptor alone.
  this->ClearLog();
  this->PresetErrno();
  EXPECT_EQ(bktest::CaptureStdout([&] { basekit::display(d, "t"); }), "");
  EXPECT_EQ(this->Log(), TestFixture::DisplayLine("displayda"));
}

TYPED_TEST(ArrayTest, FailedAllocationsGiveEmptyHandlesAndTheCLog) {
  this->ExpectSameUnderFaults(
      [] {
        auto p = TestFixture::CAllocate();
        // The guard does by hand what the handle does by itself: with nothing allocated, no
        // release routine is called. A line written on one side only would make the two logs
        // differ.
        if (p != nullptr) TestFixture::CDeallocate(p);
      },
      [] {
        const auto a = TestFixture::Zeros();
        // After a failed allocation the handle must not keep the sizes it was asked for, or a
        // caller would loop over rows that do not exist.
        EXPECT_EQ(a.x(), a ? TestFixture::kSizes[0] : 0u);
      });
  // A record without its array is released by the layer, as a C caller must.
  this->ExpectSameUnderFaults(
      [] {
        auto r = TestFixture::CCreate();
        if (r != nullptr) TestFixture::CDestroy(r);
      },
      [] {
        const auto d = TestFixture::ZerosDescriptor();
        EXPECT_TRUE(!d || d->da != nullptr);
      });
}

// ---- crypt ----------------------------------------------------------------------------

TEST_F(LayerTest, BitsConvertAndViewTheirCells) {
  const basekit::bits b = basekit::dec_to_bin(-150);
  ASSERT_TRUE(b);
  ASSERT_EQ(b.size(), 64u);
  uint64_t l = 0;
  t_bit* c = dec_to_bin(-150, &l);
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(std::equal(b.view().begin(), b.view().end(), c, c + l));
  bit_destroy(c);
  EXPECT_EQ(basekit::bin_to_dec(b), -150);
  // -150 ends in the bits 01101010. Its first eight cells, lowest bit first, read as 106: the
  // eighth is 0, so the shorter number is positive.
  EXPECT_EQ(basekit::bin_to_dec(b.view().first(8)), bin_to_dec(b.get(), 8));

  const struct {
    const char* name;
    // Handles cannot be copied, but each call's result initialises its row of the table in place.
    basekit::bits got;
    uint64_t size;
    // In two's complement inverting -150 gives 150 - 1 = 149 and negating it gives 150. Its lowest
    // eight cells read 106. Its lowest four hold the bits 1010, which negate takes as 10 extended
    // with zeros to 64 cells, hence -10.
    int64_t value;
  } cases[] = {
      {"zero_bits", basekit::zero_bits(5), 5, 0},
      {"add", basekit::add(b, basekit::dec_to_bin(151)), 64, 1},
      {"add, sizes differ", basekit::add(basekit::zero_fill(b, 8, 8), basekit::zero_bits(3)), 8,
       106},
      {"invert", basekit::invert(b), 64, 149},
      {"negate", basekit::negate(b), 64, 150},
      {"negate, short", basekit::negate(basekit::zero_fill(b, 4, 4)), 64, -10},
      {"zero_fill", basekit::zero_fill(b, 70, 64), 70, bin_to_dec(b.get(), 64)},
      {"full_add", basekit::full_add(1, 1, 1), 2, -1},  // {sum 1, carry 1}: -1 in two cells
      {"str_to_bin", basekit::str_to_bin("A"), 64, 65},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_TRUE(k.got);
    EXPECT_EQ(k.got.size(), k.size);
    EXPECT_EQ(k.got.view().size(), k.size);
    // An int64_t has 64 bits, so a longer result is read by its first 64 cells. For the 70 cells
    // of zero_fill these are all of -150, and the six behind them are left out.
    EXPECT_EQ(basekit::bin_to_dec(k.got.view().first(k.size < 64 ? k.size : 64)), k.value);
  }
  const basekit::bits r = basekit::random_bits(100);
  ASSERT_TRUE(r);
  // The values cannot be foretold, only that every cell is a 0 or a 1.
  EXPECT_TRUE(std::all_of(r.view().begin(), r.view().end(), [](t_bit v) { return v <= 1; }));
  // Each character takes 64 cells and a zero counts like any other, so three characters give 192.
  // The length comes from the view, not from a terminator.
  EXPECT_EQ(basekit::str_to_bin(std::string_view("a\0b", 3)).size(), 3 * 64u);
  EXPECT_EQ(basekit::str_to_bin({}).size(), 0u);
  EXPECT_EQ(basekit::compare(2, 1), 1);
  EXPECT_EQ(basekit::compare(1, 2), -1);
  EXPECT_EQ(this->Log(), "");
  // Cells print lowest bit first: the last four bits of -150 are 1010 and come out as 0101.
  EXPECT_EQ(bktest::CaptureStdout([&] { basekit::display(basekit::zero_fill(b, 4, 4)); }),
            "\n0101");
}

TEST_F(LayerTest, WordsCarryTheirLength) {
  const basekit::word a = basekit::dec_to_binw(40);
  const basekit::word b = basekit::dec_to_binw(2);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a.size(), 64u);
  // The view starts at the record's own cells; nothing is copied.
  EXPECT_EQ(a.view().data(), a->v);
  const struct {
    const char* name;
    basekit::word got;
    uint64_t size;
    // 40 is 101000 in binary, so keeping its lowest four cells leaves 1000, which is 8, while the
    // word still has 64 cells. The text ab fills 128 cells, and the first 64 read as the code of
    // a, 97.
    int64_t value;
  } cases[] = {
      {"add", basekit::add(a, b), 64, 42},
      {"invert", basekit::invert(a), 64, -41},
      {"negate", basekit::negate(a), 64, -40},
      {"zero_fill", basekit::zero_fill(a, 4), 64, 8},
      {"zero_word", basekit::zero_word(7), 7, 0},
      {"str_to_binw", basekit::str_to_binw("ab"), 128, 97},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_TRUE(k.got);
    EXPECT_EQ(k.got.size(), k.size);
    EXPECT_EQ(basekit::bin_to_dec(k.got.view().first(64 < k.size ? 64 : k.size)), k.value);
  }
  const basekit::word e = basekit::empty_word();
  ASSERT_TRUE(e);  // a record of no cells, v null: what binw_create_empty makes
  EXPECT_EQ(e->v, nullptr);
  EXPECT_TRUE(e.view().empty());
  EXPECT_EQ(basekit::bin_to_dec(e), 0);
  EXPECT_EQ(basekit::random_word(9).size(), 9u);
  // Six characters are a newline and five cells. The value is 8, binary 1000, so lowest bit first
  // the cells begin 0, 0, 0, 1 and the fifth is 0 again.
  EXPECT_EQ(bktest::CaptureStdout([&] { basekit::display(basekit::zero_fill(a, 4)); }).substr(0, 6),
            "\n00010");
  EXPECT_EQ(this->Log(), "");
}

TEST_F(LayerTest, EmptyOperandsGetTheAnswerOfTheCRoutineToANull) {
  const basekit::bits none;
  const basekit::word nowd;
  // errno is set once for both lines expected below. The first refusal and its logging must
  // therefore leave it alone, or the second line would end in another text.
  PresetErrno();
  EXPECT_FALSE(basekit::add(none, none));
  EXPECT_FALSE(basekit::negate(none));  // no line: bit_1_complement's own answer
  EXPECT_FALSE(basekit::invert(nowd));
  EXPECT_EQ(basekit::bin_to_dec(none), 0);
  EXPECT_EQ(Log(), Line("crypt::bit_add -> %s\n", kPresetErrno) +
                       Line("crypt::binw_not -> %s\n", kPresetErrno));
}

TEST_F(LayerTest, CryptUnderFaults) {
  uint64_t l = 0;
  // The operands are made before any sweep, so the faults strike only the operation under test and
  // the operands do not count among its allocations.
  t_bit* cb = dec_to_bin(-150, &l);
  t_binw* cw = dec_to_binw(-150);
  ASSERT_TRUE(cb != nullptr && cw != nullptr);
  // Under a fault a conversion may still write its count. Were that l, the later cases would read
  // cb with a wrong length.
  uint64_t out = 0;  // the counts of the conversions below, apart from l
  const basekit::bits b = basekit::dec_to_bin(-150);
  const basekit::word w = basekit::dec_to_binw(-150);
  ASSERT_TRUE(b && w);
  // A null is not handed on, because bit_destroy writes a line for one and the C log would then
  // hold a line that the layer's does not.
  const auto bit = [](t_bit* p) {
    if (p != nullptr) bit_destroy(p);
  };
  const auto binw = [](t_binw* p) {
    if (p != nullptr) binw_destroy(p);
  };
  const struct {
    const char* name;
    // c makes the C call and releases its result by hand; cpp makes the layer's call and drops the
    // returned handle, whose destructor runs at the end of the statement, still inside the run.
    std::function<void()> c, cpp;
  } cases[] = {
      {"dec_to_bin", [&] { bit(dec_to_bin(7, &out)); }, [] { (void)basekit::dec_to_bin(7); }},
      {"str_to_bin", [&] { bit(str_to_bin("ab", 2, &out)); },
       [] { (void)basekit::str_to_bin("ab"); }},
      {"zero_bits", [&] { bit(bit_create(9)); }, [] { (void)basekit::zero_bits(9); }},
      {"random_bits", [&] { bit(bit_create_random(9)); }, [] { (void)basekit::random_bits(9); }},
      {"full_add", [&] { bit(bit_add_single(1, 0, 1)); }, [] { (void)basekit::full_add(1, 0, 1); }},
      {"add", [&] { bit(bit_add(cb, l, cb, l)); }, [&] { (void)basekit::add(b, b); }},
      {"invert", [&] { bit(bit_not(cb, l)); }, [&] { (void)basekit::invert(b); }},
      {"negate", [&] { bit(bit_1_complement(cb, l)); }, [&] { (void)basekit::negate(b); }},
      {"zero_fill", [&] { bit(bit_z_fill(cb, 70, 3)); },
       [&] { (void)basekit::zero_fill(b, 70, 3); }},
      {"empty_word", [&] { binw(binw_create_empty()); }, [] { (void)basekit::empty_word(); }},
      {"zero_word", [&] { binw(binw_create(9)); }, [] { (void)basekit::zero_word(9); }},
      {"random_word", [&] { binw(binw_create_random(9)); }, [] { (void)basekit::random_word(9); }},
      {"dec_to_binw", [&] { binw(dec_to_binw(7)); }, [] { (void)basekit::dec_to_binw(7); }},
      {"str_to_binw", [&] { binw(str_to_binw("ab", 2)); },
       [] { (void)basekit::str_to_binw("ab"); }},
      {"add words", [&] { binw(binw_add(cw, cw)); }, [&] { (void)basekit::add(w, w); }},
      {"invert word", [&] { binw(binw_not(cw)); }, [&] { (void)basekit::invert(w); }},
      {"negate word", [&] { binw(binw_1_complement(cw)); }, [&] { (void)basekit::negate(w); }},
      {"zero_fill word", [&] { binw(binw_z_fill(cw, 3)); },
       [&] { (void)basekit::zero_fill(w, 3); }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    ExpectSameUnderFaults(k.c, k.cpp);
  }
  // What failed is empty, never a word without its cells.
  (void)Sweep([] {
    const basekit::word r = basekit::random_word(9);
    EXPECT_TRUE(!r || (r->v != nullptr && r.size() == 9));
  });
  // The cases use these operands by reference, so they are released only when the last sweep is
  // over.
  bit_destroy(cb);
  binw_destroy(cw);
}

// ---- str --------------------------------------------------------------------------------

TEST_F(LayerTest, TextsAndTheirViews) {
  const basekit::text s = basekit::concat("id=[C0FFEE] ", "ok");
  ASSERT_TRUE(s);
  EXPECT_EQ(s.view(), "id=[C0FFEE] ok");
  EXPECT_STREQ(s.c_str(), s.get());
  EXPECT_EQ(basekit::extract(s.c_str(), '[', ']').view(), "C0FFEE");
  EXPECT_EQ(basekit::copy("abc").view(), "abc");
  // A view is copied by its length, zeros included, then terminated.
  const basekit::text z = basekit::copy(std::string_view("a\0b", 3));
  ASSERT_TRUE(z);
  // Building the expected string from four characters reaches past the inner zero to the
  // terminator. view(), checked next, stops at the first zero and shows only a.
  EXPECT_EQ(std::string(z.get(), 4), std::string("a\0b\0", 4));
  EXPECT_EQ(z.view(), "a");
  EXPECT_EQ(basekit::copy(std::string_view()).view(), "");
  EXPECT_EQ(basekit::text().view(), "");

  // The match at 2 overlaps a failed attempt at 0, which agrees for three characters. A search
  // that went on behind the failed part would miss it.
  EXPECT_TRUE(basekit::search("ababac", "abac"));
  // search answers false for an empty pattern, although find reports it at position 0.
  EXPECT_FALSE(basekit::search("abc", ""));
  EXPECT_EQ(basekit::length("abc"), 3u);
  EXPECT_EQ(basekit::count("banana", 'a'), 3u);
  EXPECT_EQ(basekit::count_alpha("a1b2"), 2u);
  EXPECT_EQ(basekit::count_numeric("a1b2c3"), 3u);
  EXPECT_TRUE(basekit::is_alpha('q') && !basekit::is_alpha('1'));
  EXPECT_TRUE(basekit::is_numeric('7') && !basekit::is_numeric('x'));
  EXPECT_TRUE(basekit::is_alpha("abc") && !basekit::is_alpha("ab1"));
  EXPECT_TRUE(basekit::is_numeric("123") && !basekit::is_numeric("12a"));
  // The terminating zero of the set is not one of its members.
  EXPECT_TRUE(basekit::is_in('b', "abc") && !basekit::is_in('\0', "abc"));
  EXPECT_EQ(Log(), "");
}

// Texts, buffers and held texts as ranges of their characters: zeros inside
// a buffer are characters; an empty handle is an empty range and view.
template <class K>
class CharactersTest : public LayerTest {};
using CharacterKinds = ::testing::Types<TextKind, BytesKind, HeldKind>;
TYPED_TEST_SUITE(CharactersTest, CharacterKinds);

TYPED_TEST(CharactersTest, HandlesAreRangesOfTheirCharacters) {
  using H = typename TypeParam::H;
  // Only the buffer is read from the input file, whose content has a zero inside; a text and a
  // held text are both made from abc.
  const std::string want = std::is_same_v<H, basekit::bytes> ? this->content() : "abc";
  H h = TypeParam::Make(this->path());
  ASSERT_TRUE(h);
  const H& c = h;
  const std::string_view v = c;
  EXPECT_EQ(v, want);
  EXPECT_EQ(c.view(), want);
  // All of these must be the same address, which shows that the view and the iterators look at the
  // C array and not at a copy.
  EXPECT_TRUE(v.data() == c.data() && c.begin() == c.data() && c.end() == c.data() + want.size());
  EXPECT_EQ(c.size(), want.size());
  EXPECT_TRUE(std::ranges::equal(c, want));
  std::string seen;
  for (const char ch : c) seen += ch;
  EXPECT_EQ(seen, want);
  // Only the file's content has an i in it. For abc the call changes nothing, and the check is
  // that the characters stay as they were.
  std::ranges::replace(h, 'i', 'I');  // written in place, into the C array
  std::string upper = want;
  std::ranges::replace(upper, 'i', 'I');
  // c refers to the same handle as h, so what was written through h is read back through the const
  // side.
  EXPECT_EQ(std::string_view(c.data(), want.size()), upper);

  const H e;
  EXPECT_TRUE(std::ranges::empty(e) && e.size() == 0 && e.begin() == e.end());
  EXPECT_EQ(std::string_view(e), "");
  EXPECT_EQ(e.view(), "");
  EXPECT_EQ(this->Log(), "");
}

// Every operation over a view takes the handle itself: its characters, zeros
// included, and the empty view for an empty handle (no null reaches C).
TYPED_TEST(CharactersTest, TextOperationsTakeTheHandle) {
  using H = typename TypeParam::H;
  const std::string want = std::is_same_v<H, basekit::bytes> ? this->content() : "abc";
  const H h = TypeParam::Make(this->path());
  ASSERT_TRUE(h);
  const std::string_view v = want;
  EXPECT_EQ(basekit::length(h), want.size());
  EXPECT_EQ(basekit::find(h, v.substr(1)), 1u);
  // No kind holds a c followed by a newline. In abc the c is the last character, and what comes
  // after it must not be searched.
  EXPECT_EQ(basekit::find(h, "c\n"), std::nullopt);
  EXPECT_TRUE(basekit::search(h, v.substr(want.size() - 2)));
  EXPECT_EQ(basekit::count(h, v[1]), std::ranges::count(want, v[1]));
  // The file's content has one zero and abc has none: the terminator behind a text is not counted
  // as a character.
  EXPECT_EQ(basekit::count(h, '\0'), std::ranges::count(want, '\0'));
  EXPECT_EQ(basekit::count(h, v.substr(0, 1)), std::ranges::count(want, v[0]));
  EXPECT_EQ(basekit::count_alpha(h), std::ranges::count_if(want, [](char c) {
              // The cast is needed because isalpha is undefined for a negative value other than
              // EOF, which a plain char can be.
              return std::isalpha(static_cast<unsigned char>(c)) != 0;
            }));
  EXPECT_EQ(basekit::count_numeric(h), 0u);
  // abc is letters throughout, whereas the file's content also has a space, newlines and a zero.
  const bool letters = !std::is_same_v<H, basekit::bytes>;
  EXPECT_EQ(basekit::is_alpha(h), letters);
  EXPECT_TRUE(basekit::is_in(v[0], h));

  const H e;
  EXPECT_EQ(basekit::length(e), 0u);
  EXPECT_EQ(basekit::find(e, ""), 0u);
  EXPECT_EQ(basekit::find(e, "a"), std::nullopt);
  EXPECT_FALSE(basekit::search(e, ""));
  EXPECT_EQ(basekit::count(e, 'a'), 0u);
  EXPECT_EQ(basekit::count(e, "a"), 0u);
  EXPECT_EQ(basekit::count_alpha(e) + basekit::count_numeric(e), 0u);
  // With no characters there is none that breaks the rule, so both answers are true for an empty
  // handle.
  EXPECT_TRUE(basekit::is_alpha(e) && basekit::is_numeric(e));
  EXPECT_FALSE(basekit::is_in('a', e));
  EXPECT_EQ(this->Log(), "");
}

// find, search and the counts over every text of up to 5 characters of
// {a, 1, zero} and every pattern of up to 3, against std::string_view: find's
// position, search's answer of false for the empty pattern, non-overlapping
// pattern counts.
TEST_F(LayerTest, TextOperationsOverSmallTextsWithZeros) {
  // Starting from the empty string, each string in out is extended by each of the three
  // characters, so out grows in order of length. The loop ends at the first string of full length,
  // when all are there: 1 + 3 + 9 + 27 + 81 + 243 = 364 texts and 1 + 3 + 9 + 27 = 40 patterns.
  const auto all = [](std::size_t longest) {
    std::vector<std::string> out{""};
    for (std::size_t k = 0; out[k].size() < longest; ++k)
      for (const char c : {'a', '1', '\0'}) out.push_back(out[k] + c);
    return out;
  };
  const std::vector<std::string> texts = all(5), patterns = all(3);
  std::string wrong;
  // Mismatches are gathered into one text and compared once at the end, so that a fault lists
  // every text and pattern it touches without thousands of separate checks.
  const auto expect = [&](bool ok, const std::string& s, const std::string& p, const char* op) {
    if (!ok) wrong += std::string(op) + " [" + s + "] [" + p + "]\n";
  };
  for (const std::string& s : texts) {
    const std::string_view v = s;
    for (const std::string& p : patterns) {
      const std::size_t at = v.find(p);
      uint64_t n = 0;
      // Each search resumes behind the last match, so aa occurs twice in aaaa, at 0 and 2. The
      // empty pattern has to be excluded: it would match at the same place for ever.
      for (std::size_t k = v.find(p); !p.empty() && k != v.npos; k = v.find(p, k + p.size())) ++n;
      const auto got = basekit::find(v, p);
      // std::string_view reports no match as npos, the layer as an empty optional, so the one is
      // turned into the other before comparing.
      expect(got == (at == v.npos ? std::nullopt : std::optional<std::size_t>(at)), s, p, "find");
      expect(basekit::search(v, p) == (!p.empty() && at != v.npos), s, p, "search");
      expect(basekit::count(v, p) == n, s, p, "count");
    }
    // The only letter these texts contain is a and the only digit is 1, so the two counts also
    // serve as the expected numbers of letters and digits.
    const auto a = static_cast<uint64_t>(std::ranges::count(s, 'a'));
    const auto d = static_cast<uint64_t>(std::ranges::count(s, '1'));
    // b occurs in none of the texts and stands for a character that is absent.
    for (const char c : {'a', '1', '\0', 'b'}) {
      expect(basekit::count(v, c) == static_cast<uint64_t>(std::ranges::count(s, c)), s, {c},
             "count");
      expect(basekit::is_in(c, v) == (v.find(c) != v.npos), s, {c}, "is_in");
    }
    expect(basekit::count_alpha(v) == a && basekit::count_numeric(v) == d, s, "",
           "count_alpha/numeric");
    expect(basekit::is_alpha(v) == (a == s.size()) && basekit::is_numeric(v) == (d == s.size()), s,
           "", "is_alpha/numeric");
    expect(basekit::length(v) == s.size(), s, "", "length");
  }
  EXPECT_EQ(wrong, "");
  EXPECT_EQ(Log(), "");
}

TEST_F(LayerTest, TerminatedFormsTakeHandlesAndStrings) {
  const basekit::text t = basekit::copy("x[ab]y");
  const basekit::held_text h = basekit::hold(t);
  ASSERT_TRUE(t && h);
  EXPECT_EQ(h.view(), "x[ab]y");
  EXPECT_EQ(basekit::extract(t, '[', ']').view(), "ab");
  EXPECT_EQ(basekit::extract(h, '[', ']').view(), "ab");
  // The temporary string and the returned handle both live to the end of the statement, so the
  // view is compared while its characters still exist.
  EXPECT_EQ(basekit::extract(std::string("<q>"), '<', '>').view(), "q");
  EXPECT_EQ(basekit::concat(t, std::string("!")).view(), "x[ab]y!");
  // An empty handle is the empty text.
  const basekit::text none;
  EXPECT_EQ(basekit::extract(none, '[', ']').view(), "");
  EXPECT_EQ(basekit::concat(none, basekit::held_text()).view(), "");
  EXPECT_EQ(basekit::hold(none).view(), "");
  EXPECT_EQ(Log(), "");
}

TEST_F(LayerTest, HeldTextsKeepTheirRoom) {
  basekit::held_text d = basekit::hold("hello");
  ASSERT_TRUE(d);
  EXPECT_EQ(d.view(), "hello");
  // The room is the five characters and their terminating zero. It belongs to the allocation, so
  // the shorter text put in below leaves it at 6.
  EXPECT_EQ(d.room(), 6u);
  basekit::replace(d, "hi");
  EXPECT_EQ(d.view(), "hi");
  EXPECT_EQ(d.room(), 6u);
  basekit::replace(d, std::string_view("x\0y", 3));
  EXPECT_EQ(std::string(d.c_str(), 4), std::string("x\0y\0", 4));
  EXPECT_EQ(Log(), "");
  // Eight characters and a zero need nine places and there are six. The routine refuses and its
  // line names both the length and the room.
  basekit::replace(d, "too long");
  EXPECT_EQ(Log(),
            "str::strda_replace -> you want to copy \"too long\" which its length is 8 but "
            "destination's max length is 6\n");
  ClearLog();
  const basekit::held_text e = basekit::concat(basekit::hold("ab"), basekit::hold("cde"));
  ASSERT_TRUE(e);
  EXPECT_EQ(e.view(), "abcde");
  // Two rooms of 3 and 4 become one of 6: the joined text has five characters and needs only one
  // terminator.
  EXPECT_EQ(e.room(), 6u);
  EXPECT_EQ(basekit::held_text().room(), 0u);
  EXPECT_FALSE(basekit::concat(e, basekit::held_text()));  // strda_concat takes no null
  EXPECT_EQ(Log(), "");
}

TEST_F(LayerTest, StrUnderFaults) {
  // Strings for both sides are held before the sweeps begin, so that in the case of joined held
  // texts only the joining itself is made to fail.
  t_1Dc* ca = strda_copy("ab");
  t_1Dc* cb = strda_copy("cde");
  const basekit::held_text a = basekit::hold("ab");
  const basekit::held_text b = basekit::hold("cde");
  ASSERT_TRUE(ca && cb && a && b);
  const auto text = [](char* p) {
    if (p != nullptr) deallocate_1D_c(p);
  };
  const auto held = [](t_1Dc* p) {
    if (p != nullptr) destroy_1D_c(p);
  };
  const struct {
    const char* name;
    // The layer's copy stands for two C routines: a terminated string goes with str_copy, a view
    // with str_copy_tab, which is told the length and so takes the inner zero along.
    std::function<void()> c, cpp;
  } cases[] = {
      {"copy", [&] { text(str_copy("abc")); }, [] { (void)basekit::copy("abc"); }},
      {"copy view", [&] { text(str_copy_tab("a\0b", 3)); },
       [] { (void)basekit::copy(std::string_view("a\0b", 3)); }},
      {"concat", [&] { text(str_concat_const("ab", "c")); },
       [] { (void)basekit::concat("ab", "c"); }},
      {"extract", [&] { text(str_extract("x[ab]", '[', ']')); },
       [] { (void)basekit::extract("x[ab]", '[', ']'); }},
      {"hold", [&] { held(strda_copy("abc")); }, [] { (void)basekit::hold("abc"); }},
      {"concat held", [&] { held(strda_concat(ca, cb)); }, [&] { (void)basekit::concat(a, b); }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    ExpectSameUnderFaults(k.c, k.cpp);
  }
  destroy_1D_c(ca);
  destroy_1D_c(cb);
}

// ---- dictionnary, file, io, tim, logger ---------------------------------------------------

TEST_F(LayerTest, DictionarySetsByTheirRoom) {
  const basekit::dictionary d = basekit::make_dictionary();
  ASSERT_TRUE(d);
  // chars() leaves out the terminating zero that the set's room includes: sixteen characters here.
  EXPECT_EQ(basekit::chars(d->hexa), "ABCDEF0123456789");
  EXPECT_EQ(basekit::chars(d->numeric), "0123456789");
  const std::string_view ascii = basekit::chars(d->ascii);
  // The first character of this set is itself zero. A length found by looking for a terminator
  // would be 0, so 128 can only come from the room.
  ASSERT_EQ(ascii.size(), 128u);
  for (unsigned k = 0; k < 128; ++k) EXPECT_EQ(static_cast<unsigned char>(ascii[k]), k);
  EXPECT_EQ(basekit::chars(d->asciie).size(), 256u);
  EXPECT_EQ(basekit::chars(nullptr), "");
  EXPECT_EQ(Log(), "");
}

TEST_F(LayerTest, FilesAsTextsBytesAndRecords) {
  const basekit::text t = basekit::read_file(path());
  ASSERT_TRUE(t);
  EXPECT_EQ(t.view(), "first line\nsecond");  // a text ends at its first zero
  const basekit::bytes b = basekit::read_bytes(path());
  ASSERT_TRUE(b);
  EXPECT_EQ(b.size(), content().size());
  EXPECT_EQ(b.view(), content());
  const basekit::file_record r = basekit::read_record(path());
  ASSERT_TRUE(r);
  EXPECT_EQ(r.path(), path());
  EXPECT_EQ(r.content(), "first line\nsecond");
  // The record keeps the length of the whole file, 23, although its content read as a text ends
  // after 17 characters.
  EXPECT_EQ(r.size(), content().size());
  EXPECT_EQ(r->f, nullptr);
  EXPECT_EQ(basekit::count_lines(path()), 2u);
  EXPECT_EQ(basekit::count_chars(path()), content().size());
  // The i of first and that of line make two. A third one lies behind the zero and is not counted.
  EXPECT_EQ(basekit::count_in_file(path(), 'i'), 2u);  // before the first zero
  EXPECT_EQ(Log(), "");

  const std::string missing = dir() + "/missing.txt";
  const std::string open_line = Line("file::file_open -> %s\n", ENOENT);
  EXPECT_FALSE(basekit::read_file(missing.c_str()));
  // Two lines: the open that failed, then the routine that asked for it. read_bytes below leaves
  // only the first of them.
  EXPECT_EQ(Log(), open_line + Line("file::file_to_string_2 -> %s\n", ENOENT));
  ClearLog();
  const basekit::bytes none = basekit::read_bytes(missing.c_str());
  EXPECT_FALSE(none);  // C gives one zero character of length 0
  EXPECT_EQ(Log(), open_line);
  ASSERT_NE(basekit::last_failure(), nullptr);
  EXPECT_EQ(basekit::last_failure()->subject, missing);
  bktest::WriteFile("empty.txt", "");
  const basekit::bytes empty = basekit::read_bytes("empty.txt");
  EXPECT_TRUE(empty);  // an empty file is no failure
  EXPECT_EQ(empty.size(), 0u);
  // The failure that the missing file left behind must be gone after a read that succeeds, or a
  // caller checking for one would take the empty file for it.
  EXPECT_EQ(basekit::last_failure(), nullptr);
}

TEST_F(LayerTest, FileUnderFaults) {
  const struct {
    const char* name;
    std::function<void()> c, cpp;
  } cases[] = {
      {"read_file",
       [&] {
         char* s = file_to_string_2(path());
         if (s != nullptr) deallocate_1D_c(s);
       },
       [&] { (void)basekit::read_file(path()); }},
      {"read_bytes",
       [&] {
         uint64_t l = 0;
         // Even a failed read may return a block, so the C side releases by pointer and does not
         // go by the length.
         char* s = file_to_string_3(path(), &l);
         if (s != nullptr) deallocate_1D_c(s);
       },
       [&] {
         const basekit::bytes b = basekit::read_bytes(path());
         // A handle is either empty or holds the whole file. A read broken off by a failed
         // allocation must not pass for a shorter file.
         EXPECT_TRUE(!b || b.view() == content());
       }},
      {"read_record",
       [&] {
         t_file* f = file_create(path());
         if (f != nullptr) file_destroy(f);
       },
       [&] { (void)basekit::read_record(path()); }},
      {"make_dictionary",
       [] {
         t_dictionnary* d = dictionnary_create();
         if (d != nullptr) dictionnary_destroy(d);
       },
       [] { (void)basekit::make_dictionary(); }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    ExpectSameUnderFaults(k.c, k.cpp);
  }
}

TEST_F(LayerTest, ReadLineGivesTheLineOrNothing) {
  // freopen below closes what standard input refers to, so a duplicate of the descriptor is kept
  // to put back at the end.
  const int saved = dup(STDIN_FILENO);
  ASSERT_GE(saved, 0);
  const std::string input = dir() + "/stdin.txt";
  bktest::WriteFile(input, "hello\n");
  ASSERT_NE(std::freopen(input.c_str(), "r", stdin), nullptr);
  char buf[16];
  const auto line = basekit::read_line(buf);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(*line, "hello");
  // The line returned is a view into the caller's buffer, so it is good only as long as buf is and
  // until buf is written again.
  EXPECT_EQ(line->data(), buf);
  EXPECT_FALSE(basekit::read_line(buf).has_value());  // end of input
  EXPECT_FALSE(basekit::read_line({}).has_value());   // no room
  // dup2 puts the saved input back on the standard descriptor and the duplicate is then closed.
  // clearerr removes the end-of-input mark left on the stream, which would otherwise stay for
  // later reads.
  dup2(saved, STDIN_FILENO);
  close(saved);
  clearerr(stdin);
  EXPECT_EQ(Log(), "");
}

TEST_F(LayerTest, DurationsSplitAddAndPrint) {
  // 100000000 s is 3 years (94608000), 2 months, 2 days, 9 hours, 46 minutes and 40 seconds.
  basekit::duration t = basekit::make_duration(100000000);
  ASSERT_TRUE(t);
  EXPECT_EQ(*t->yea, 3.0);
  EXPECT_EQ(*t->sec, 40.0);
  EXPECT_EQ(basekit::seconds(t), 100000000.0);
  const basekit::duration u = basekit::add(t, t);
  EXPECT_EQ(basekit::seconds(u), 200000000.0);
  // u is twice t, so the difference is negative and time_sub floors it at zero.
  EXPECT_EQ(basekit::seconds(basekit::sub(t, u)), 0.0);
  // Overwrites the record t already holds: the 3 years from before must give way to 1 minute and
  // 30 seconds.
  basekit::format(t, 90);
  EXPECT_EQ(basekit::seconds(t), 90.0);
  EXPECT_EQ(basekit::seconds(basekit::make_duration()), 0.0);
  const std::string got = bktest::CaptureStdout([&] { basekit::display(t); });
  EXPECT_EQ(got, bktest::CaptureStdout([&] { time_display(t.get()); }));
  EXPECT_EQ(Log(), "");
  PresetErrno();
  EXPECT_EQ(basekit::seconds(basekit::duration()), -1.0);
  EXPECT_EQ(Log(), Line("tim::time_second -> %s\n", kPresetErrno));
}

TEST_F(LayerTest, DurationsFromAndToChrono) {
  using namespace std::chrono;
  using years = std::chrono::duration<double, std::ratio<31536000>>;
  // Each as the C split of its count of seconds: the fraction dropped.
  const struct {
    const char* name;
    basekit::duration got;
    // The reference value in seconds. -30 shows the floor at work: the year count is -1 and the
    // remaining 31535970 s split into 12 months, 4 days, 23 hours, 59 minutes and 30 seconds.
    double seconds;
  } cases[] = {
      {"hours, minutes, seconds", basekit::make_duration(hours(25) + minutes(3) + seconds(4)),
       90184},
      {"milliseconds", basekit::make_duration(milliseconds(61500)), 61.5},
      {"nanoseconds below a second", basekit::make_duration(nanoseconds(999999999)), 0.999999999},
      {"years of double", basekit::make_duration(years(2.5)), 2.5 * 31536000},
      {"negative float", basekit::make_duration(std::chrono::duration<float>(-30.0f)), -30},
      {"microseconds", basekit::make_duration(microseconds(100000000000000)), 100000000},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_TRUE(k.got);
    t_time* c = time_create_structure();
    ASSERT_NE(c, nullptr);
    // The C split of the reference value is what every accessor is compared with, so any
    // difference comes from the conversion of the chrono type.
    time_format(k.seconds, c);
    EXPECT_EQ(k.got.years(), *c->yea);
    EXPECT_EQ(k.got.months(), *c->mon);
    EXPECT_EQ(k.got.days(), *c->day);
    EXPECT_EQ(k.got.hours(), *c->hou);
    EXPECT_EQ(k.got.minutes(), *c->min);
    EXPECT_EQ(k.got.seconds(), *c->sec);
    // to_chrono sums the stored fields, so the dropped fraction does not return: the 61.5 s case
    // comes back as 61.
    EXPECT_EQ(basekit::to_chrono(k.got), std::chrono::duration<double>(time_second(c)));
    basekit::duration f = basekit::make_duration();
    basekit::format(f, std::chrono::duration<double>(k.seconds));
    EXPECT_EQ(basekit::to_chrono(f), basekit::to_chrono(k.got));
    time_destroy_structure(c);
  }
  // Whole seconds come back as they went.
  for (const seconds s : {seconds(0), seconds(59), seconds(86399), seconds(1234567890)})
    EXPECT_EQ(duration_cast<seconds>(basekit::to_chrono(basekit::make_duration(s))), s);
  EXPECT_EQ(Log(), "");

  const basekit::duration none;
  // A duration without a record has no fields to show, and its accessors answer NaN without a line
  // in the log. to_chrono, below, passes on the -1 of time_second together with its line.
  EXPECT_TRUE(std::isnan(none.years()) && std::isnan(none.seconds()));
  PresetErrno();
  EXPECT_EQ(basekit::to_chrono(none), std::chrono::duration<double>(-1));
  EXPECT_EQ(Log(), Line("tim::time_second -> %s\n", kPresetErrno));
}

TEST_F(LayerTest, TimUnderFaults) {
  t_time* c = time_create_structure();
  ASSERT_NE(c, nullptr);
  time_format(100000000, c);
  const basekit::duration d = basekit::make_duration(100000000);
  ASSERT_TRUE(d);
  const auto release = [](t_time* p) {
    if (p != nullptr) time_destroy_structure(p);
  };
  const struct {
    const char* name;
    std::function<void()> c, cpp;
  } cases[] = {
      {"make_duration", [&] { release(time_create_structure()); },
       [] { (void)basekit::make_duration(); }},
      {"make_duration of seconds",
       [&] {
         t_time* t = time_create_structure();
         // time_format would log a line of its own for a null. Skipping it leaves only what the
         // failed creation wrote, which is all the layer may write too.
         if (t != nullptr) time_format(5, t);
         release(t);
       },
       [] { (void)basekit::make_duration(5); }},
      {"add", [&] { release(time_add(c, c)); }, [&] { (void)basekit::add(d, d); }},
      {"sub", [&] { release(time_sub(c, c)); }, [&] { (void)basekit::sub(d, d); }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // In add and sub a failed creation is followed by a line from time_format, because combine
    // hands it the null result. The layer's log must show both.
    ExpectSameUnderFaults(k.c, k.cpp);
  }
  time_destroy_structure(c);
}

TEST_F(LayerTest, LogScopeOpensAndClosesTheLog) {
  // The log is closed first, so that the scope finds none open and has to leave logger null again
  // when it ends.
  logger_off();
  {
    const basekit::log_scope scope;
    EXPECT_TRUE(scope.is_open());
    EXPECT_NE(logger, nullptr);
    PresetErrno();
    bit_destroy(nullptr);
  }
  EXPECT_EQ(logger, nullptr);
  bit_destroy(nullptr);  // dropped: the log is closed
  // Only the call made inside the scope is in the file; the one after it left no trace.
  EXPECT_EQ(bktest::ReadFile(dir() + "/logger.txt"),
            Line("crypt::bit_destroy -> %s\n", kPresetErrno));
}

// Each scope sends the lines to its own destination and, when it ends, puts
// back the one it found: nested scopes leave the outer log going on.
TEST_F(LayerTest, NestedLogScopesRestoreTheOuterDestination) {
  logger_off();
  const std::string line = Line("crypt::bit_destroy -> %s\n", kPresetErrno);
  // errno is set anew before each call, so every line has the same text and the files can be
  // compared by repeating it.
  const auto fail = [this] {
    PresetErrno();
    bit_destroy(nullptr);
  };
  FILE* own = std::tmpfile();
  ASSERT_NE(own, nullptr);
  {
    const basekit::log_scope outer("outer.txt", true);
    fail();
    {
      const basekit::log_scope file("inner.txt");
      EXPECT_TRUE(file.is_open());
      fail();
      {
        const basekit::log_scope stream(own);
        fail();
        {
          const basekit::log_scope innermost;  // ./logger.txt
          fail();
        }
        fail();
      }
      fail();
    }
    fail();
    {
      // Cleared so that the ENOENT checked below can only come from the attempt to open this path.
      errno = 0;
      const basekit::log_scope refused("no/such/dir/log.txt", true);
      EXPECT_FALSE(refused.is_open());
      EXPECT_EQ(errno, ENOENT);
      fail();  // still the outer log
    }
    fail();
  }
  EXPECT_EQ(logger, nullptr);
  // Each destination gets the calls made before and after the scope nested in it: two here, two in
  // own, one in logger.txt as the innermost. outer.txt has four, one of them written while the
  // refused scope was alive.
  EXPECT_EQ(bktest::ReadFile("inner.txt"), line + line);
  EXPECT_EQ(std::fflush(own), 0);  // flushed and left open
  std::rewind(own);
  char buf[512] = {};
  // The buffer is zeroed and read one short of its size, so it stays terminated. Asking for more
  // than the two lines expected makes any surplus show in the count.
  EXPECT_EQ(std::fread(buf, 1, sizeof buf - 1, own), 2 * line.size());
  EXPECT_EQ(std::string(buf), line + line);
  std::fclose(own);
  EXPECT_EQ(bktest::ReadFile("logger.txt"), line);
  EXPECT_EQ(bktest::ReadFile("outer.txt"), line + line + line + line);
}

// A handler scope takes any callable and puts back the handler it found.
TEST_F(LayerTest, HandlerScopesNest) {
  std::vector<std::string> outer_lines, inner_lines;
  PresetErrno();
  {
    const basekit::handler_scope outer(
        [&outer_lines](const t_failure& f) { outer_lines.emplace_back(f.line); });
    bit_destroy(nullptr);
    {
      const basekit::handler_scope inner([&](const t_failure& f) {
        inner_lines.emplace_back(f.line);
        EXPECT_EQ(f.error, kPresetErrno);
      });
      binw_destroy(nullptr);
    }
    // inner has ended by now, so this failure must reach the outer handler again and become its
    // second line.
    time_destroy_structure(nullptr);
  }
  EXPECT_EQ(logger_get_handler(nullptr), nullptr);
  // With both scopes gone no handler is set, and this call must add to neither list.
  bit_destroy(nullptr);
  // A handler gets its line without the newline that ends the same line in the log file.
  EXPECT_EQ(outer_lines,
            (std::vector<std::string>{Line("crypt::bit_destroy -> %s", kPresetErrno),
                                      Line("tim::time_destroy_structure -> %s", kPresetErrno)}));
  EXPECT_EQ(inner_lines,
            (std::vector<std::string>{Line("crypt::binw_destroy -> %s", kPresetErrno)}));
}

TEST_F(LayerTest, LastFailureAndClear) {
  basekit::clear_failure();
  EXPECT_EQ(basekit::last_failure(), nullptr);
  EXPECT_EQ(basekit::count_lines(path()), 2u);
  EXPECT_EQ(basekit::last_failure(), nullptr);
  // The count of 0 does not by itself say why; the failure record read next does.
  EXPECT_EQ(basekit::count_lines("missing.txt"), 0u);
  // The record is examined in full before clear_failure is called, and f is not used after that.
  const t_failure* f = basekit::last_failure();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->line, Line("file::file_open -> %s", ENOENT));
  EXPECT_EQ(f->error, ENOENT);
  EXPECT_STREQ(f->subject, "missing.txt");
  basekit::clear_failure();
  EXPECT_EQ(basekit::last_failure(), nullptr);
}

}  // namespace
