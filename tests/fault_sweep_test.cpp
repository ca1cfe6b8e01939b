// Allocation-failure sweep over every public routine that allocates.
//
// This table is the one place where a failed allocation, its result and its
// chain of log lines are stated; the unit tests keep the normal behaviour.
// Each scenario below makes one call (or a short sequence) whose allocations
// are counted. The sweep driver of the test support runs it with the 1st,
// 2nd, 3rd ... allocation failing, once transient (that allocation alone) and
// once persistent (every allocation from it on), until a run completes with no
// failure. Every run checks the result (null, or the record with a null array
// where the routine keeps its record), the exact chain of log lines the
// failure writes, and that nothing obtained in the run is still live after the
// results were released; the run in which nothing fails makes the number of
// allocations the scenario states.
//
// A scenario's expected log is a function of the failing allocation k (1 for
// the first) and the mode; k is only ever an allocation the routine makes, so
// each row pins the order in which its routine allocates.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "basekit/crypt.h"
#include "basekit/dictionnary.h"
#include "basekit/file.h"
#include "basekit/logger.h"
#include "basekit/ptrop.h"
#include "basekit/str.h"
#include "basekit/tim.h"
#include "bktest.h"
#include "ptrop_test_api.h"
#include "scratch.h"

namespace {

using bktest::FaultRun;
using bktest::Line;

std::string L(const char* fmt) { return Line(fmt, ENOMEM); }

using ExpectedLog = std::function<std::string(long k, bool persistent)>;

struct Scenario {
  std::string name;
  // The allocations of the run in which nothing fails.
  long sites;
  // Sets up its operands, makes the calls inside r.call(), checks the results
  // with r.check() against r.failed(), and releases everything it got.
  std::function<void(FaultRun& r)> body;
  // The log of a run in which allocation k failed.
  ExpectedLog log;
  // The log of the run in which nothing failed; lines for null operands
  // carry the text of kPresetErrno, which the body sets before its call.
  std::string clean_log = {};
  // The name of its test: the name in letters, digits and underscores.
  std::string test_name = {};
};

struct PresetOf : bktest::LogTest {
  static constexpr int value = kPresetErrno;
};
constexpr int kPresetErrno = PresetOf::value;

// ---- typed arrays and descriptors -------------------------------------------

// A routine that gives up at its failed allocation tries no other.
void StopsAtTheFailure(FaultRun& r) {
  if (r.failed()) r.check(r.allocations() == r.fail_at(), "went on after the failure");
}

// "(s0,s1,...)".
template <std::size_t N>
std::string Shape(const std::array<uint64_t, N>& s) {
  std::string out;
  for (const uint64_t v : s) out += (out.empty() ? "(" : ",") + std::to_string(v);
  return out + ")";
}

// allocate_<N>D of sizes s: a zero array, or null.
template <class A, std::size_t N>
Scenario AllocateRow(const std::array<uint64_t, N>& s, long sites, ExpectedLog log) {
  using Dim = bktypes::Dim<A, static_cast<int>(N)>;
  return {"allocate_" + std::to_string(N) + "D_" + A::code + Shape(s), sites,
          [s](FaultRun& r) {
            typename Dim::P p = nullptr;
            r.call([&] { p = Dim::allocate(s.data()); });
            r.check(r.failed() ? p == nullptr : p != nullptr && Dim::zeros(p, s.data()), "array");
            StopsAtTheFailure(r);
            if (p != nullptr) Dim::deallocate(p, s.data());
          },
          std::move(log)};
}

// create_<N>D of sizes s: the record first, then its array. A record whose
// array failed comes back with da null and sizes 0; it is released at once,
// inside the run, and its release reports the null array.
template <class A, std::size_t N>
Scenario CreateRow(const std::array<uint64_t, N>& s, long sites, ExpectedLog log) {
  using Dim = bktypes::Dim<A, static_cast<int>(N)>;
  return {"create_" + std::to_string(N) + "D_" + A::code + Shape(s), sites,
          [s](FaultRun& r) {
            typename Dim::D* d = nullptr;
            bool hollow = false;
            r.call([&] {
              d = Dim::create(s.data());
              if (d != nullptr && d->da == nullptr) {
                hollow = Dim::sizes(d) == std::array<uint64_t, N>{};
                Dim::destroy(d);
                d = nullptr;
              }
            });
            if (!r.failed())
              r.check(d != nullptr && d->da != nullptr && Dim::sizes(d) == s &&
                          Dim::zeros(d->da, s.data()),
                      "record");
            else if (r.fail_at() == 1)
              r.check(d == nullptr && !hollow, "null record");
            else
              r.check(hollow, "record, null da");
            StopsAtTheFailure(r);
            if (d != nullptr) Dim::destroy(d);
          },
          std::move(log)};
}

template <class A>
void AddTypedArrays(std::vector<Scenario>& table) {
  const std::string c = A::code;
  auto line = [c](const char* group, const char* op, int n) {
    return ptrop_test::Line(group, op, n, c.c_str());
  };
  const std::string a1 = line("allocate", "allocate", 1);
  const std::string a2 = line("allocate", "allocate", 2);
  const std::string a3 = line("allocate", "allocate", 3);
  const std::string c1 = line("create_da", "create", 1);
  const std::string c2 = line("create_da", "create", 2);
  const std::string c3 = line("create_da", "create", 3);
  const std::string d1 = line("deallocate", "deallocate", 1);
  const std::string d2 = line("deallocate", "deallocate", 2);
  const std::string d3 = line("deallocate", "deallocate", 3);

  // Allocation order: 1D one block; 2D the row table, then rows 0..x-1; 3D
  // the plane table, then per plane its row table and its y rows.
  for (const uint64_t n : {uint64_t{5}, uint64_t{0}})
    table.push_back(AllocateRow<A, 1>({n}, 1, [a1](long, bool) { return a1; }));
  const ExpectedLog rows = [a1, a2](long k, bool) { return k == 1 ? a2 : a1 + a2; };
  table.push_back(AllocateRow<A, 2>({3, 4}, 1 + 3, rows));
  table.push_back(AllocateRow<A, 2>({2, 0}, 1 + 2, rows));
  table.push_back(AllocateRow<A, 3>({2, 3, 2}, 1 + 2 * (1 + 3), [a1, a2, a3](long k, bool) {
    if (k == 1) return a3;
    return (k - 2) % 4 == 0 ? a2 + a3 : a1 + a2 + a3;
  }));

  // Descriptors: the record first, then its array.
  table.push_back(CreateRow<A, 1>(
      {4}, 1 + 1, [a1, c1, d1](long k, bool) { return k == 1 ? c1 : a1 + c1 + d1; }));
  table.push_back(CreateRow<A, 2>({2, 3}, 1 + 1 + 2, [a1, a2, c2, d2](long k, bool) {
    if (k == 1) return c2;
    return (k == 2 ? a2 + c2 : a1 + a2 + c2) + d2;
  }));
  table.push_back(
      CreateRow<A, 3>({2, 2, 2}, 1 + 1 + 2 * (1 + 2), [a1, a2, a3, c3, d3](long k, bool) {
        if (k == 1) return c3;
        if (k == 2) return a3 + c3 + d3;
        return ((k - 3) % 3 == 0 ? a2 + a3 + c3 : a1 + a2 + a3 + c3) + d3;
      }));
}

// ---- bit arrays, conversions, binary words -------------------------------------

std::vector<t_bit> Cells(std::initializer_list<int> v) {
  std::vector<t_bit> out;
  for (int c : v) out.push_back(static_cast<t_bit>(c));
  return out;
}

// The 64 cells of a value.
std::vector<t_bit> Cells64(uint64_t v) {
  std::vector<t_bit> out(64);
  for (int i = 0; i < 64; ++i) out[i] = static_cast<t_bit>((v >> i) & 1u);
  return out;
}

bool Equal(const t_bit* p, const std::vector<t_bit>& want) {
  return p != nullptr && std::equal(want.begin(), want.end(), p);
}

// A scenario whose single allocation gives a bit array: `make` calls the
// routine, `want` is the array of a clean run, `lines` the chain of a failure.
Scenario BitRow(std::string name, std::function<t_bit*()> make, std::vector<t_bit> want,
                std::string lines) {
  return {std::move(name), 1,
          [make = std::move(make), want = std::move(want)](FaultRun& r) {
            t_bit* p = nullptr;
            r.call([&] { p = make(); });
            r.check(r.failed() ? p == nullptr : Equal(p, want), "bit array");
            if (p != nullptr) bit_destroy(p);
          },
          [lines = std::move(lines)](long, bool) { return lines; }};
}

// A scenario of a word routine: the record first (binw_create_empty), then
// its array. `kept` says whether the routine keeps its record when the array
// fails; `l` is the count the record carries then.
Scenario WordRow(std::string name, std::function<t_binw*()> make, std::vector<t_bit> want,
                 uint64_t l, std::string record_lines, std::string array_lines, bool kept) {
  return {
      std::move(name), 2,
      [make = std::move(make), want = std::move(want), l, kept](FaultRun& r) {
        t_binw* w = nullptr;
        r.call([&] { w = make(); });
        if (!r.failed())
          r.check(w != nullptr && w->l == l && Equal(w->v, want), "word");
        else if (r.fail_at() == 1 || !kept)
          r.check(w == nullptr, "null word");
        else
          r.check(w != nullptr && w->v == nullptr && w->l == l, "word with a null array");
        if (w != nullptr) binw_destroy(w);
      },
      [record_lines, array_lines](long k, bool) { return k == 1 ? record_lines : array_lines; }};
}

void AddBits(std::vector<Scenario>& table) {
  const std::string create = L("crypt::bit_create -> %s\n");
  const std::string empty = L("crypt::binw_create_empty -> %s\n");
  static const std::vector<t_bit> a3 = Cells({1, 1, 0});        // 3
  static const std::vector<t_bit> b5 = Cells({1, 0, 1, 1, 0});  // 13
  static const std::vector<t_bit> m150 = Cells64(static_cast<uint64_t>(-150));
  static const std::vector<t_bit> p150 = Cells64(150);

  table.push_back(BitRow(
      "bit_create(5)", [] { return bit_create(5); }, Cells({0, 0, 0, 0, 0}), create));
  table.push_back(BitRow(
      "bit_create(0)", [] { return bit_create(0); }, {}, create));
  table.push_back({"bit_create_random(40)", 1,
                   [](FaultRun& r) {
                     t_bit* p = nullptr;
                     r.call([&] { p = bit_create_random(40); });
                     bool ok = r.failed() ? p == nullptr : p != nullptr;
                     for (int i = 0; ok && p != nullptr && i < 40; ++i) ok = p[i] <= 1;
                     r.check(ok, "random cells");
                     if (p != nullptr) bit_destroy(p);
                   },
                   [](long, bool) { return L("crypt::bit_create_random -> %s\n"); }});
  table.push_back(BitRow(
      "bit_z_fill(3 cells, 6, 3)", [] { return bit_z_fill(a3.data(), 6, 3); },
      Cells({1, 1, 0, 0, 0, 0}), create + L("crypt::bit_z_fill -> %s\n")));
  table.push_back(BitRow(
      "bit_add_single(1, 1, 1)", [] { return bit_add_single(1, 1, 1); }, Cells({1, 1}), create));
  table.push_back(BitRow(
      "bit_add(equal lengths)", [] { return bit_add(b5.data(), 5, b5.data(), 5); },
      Cells({0, 1, 0, 1, 1}), create + L("crypt::bit_add -> %s\n")));
  table.push_back(BitRow(
      "bit_add(3 cells + 5 cells)", [] { return bit_add(a3.data(), 3, b5.data(), 5); },
      Cells({0, 0, 0, 0, 1}), create + L("crypt::bit_add -> %s\n")));
  table.push_back(BitRow(
      "bit_add(5 cells + 3 cells)", [] { return bit_add(b5.data(), 5, a3.data(), 3); },
      Cells({0, 0, 0, 0, 1}), create + L("crypt::bit_add -> %s\n")));
  table.push_back(BitRow(
      "bit_not(5 cells)", [] { return bit_not(b5.data(), 5); }, Cells({0, 1, 0, 0, 1}),
      create + L("crypt::bit_not -> %s\n")));
  table.push_back(BitRow(
      "bit_1_complement(150)", [] { return bit_1_complement(p150.data(), 64); }, m150, create));
  table.push_back(BitRow(
      "bit_1_complement(3 cells)", [] { return bit_1_complement(a3.data(), 3); },
      Cells64(static_cast<uint64_t>(-3)), create));
  for (const int64_t v : {int64_t{150}, int64_t{-150}, INT64_MIN}) {
    table.push_back({"dec_to_bin(" + std::to_string(v) + ")", 1,
                     [v](FaultRun& r) {
                       uint64_t l = 0;
                       t_bit* p = nullptr;
                       r.call([&] { p = dec_to_bin(v, &l); });
                       r.check(l == 64, "count");
                       r.check(
                           r.failed() ? p == nullptr : Equal(p, Cells64(static_cast<uint64_t>(v))),
                           "cells");
                       if (p != nullptr) bit_destroy(p);
                     },
                     [create](long, bool) { return create; }});
  }
  for (const std::string& text : {std::string("A\xe9z", 3), std::string()}) {
    table.push_back({"str_to_bin(" + std::to_string(text.size()) + " characters)", 1,
                     [text](FaultRun& r) {
                       uint64_t l = 0;
                       t_bit* p = nullptr;
                       r.call([&] { p = str_to_bin(text.data(), text.size(), &l); });
                       r.check(l == 64 * text.size(), "count");
                       bool ok = r.failed() ? p == nullptr : p != nullptr;
                       for (std::size_t k = 0; ok && p != nullptr && k < text.size(); ++k)
                         ok = std::equal(p + 64 * k, p + 64 * k + 64,
                                         Cells64(static_cast<uint64_t>(static_cast<int64_t>(
                                                     static_cast<signed char>(text[k]))))
                                             .begin());
                       r.check(ok, "cells");
                       if (p != nullptr) bit_destroy(p);
                     },
                     [create](long, bool) { return create; }});
  }

  // Words. Operands are records on the stack over vectors.
  static const t_binw w3{const_cast<t_bit*>(a3.data()), 3};
  static const t_binw w5{const_cast<t_bit*>(b5.data()), 5};
  static const t_binw w150{const_cast<t_bit*>(p150.data()), 64};
  static std::vector<t_bit> long_one = [] {
    std::vector<t_bit> v(100, 0);
    v[0] = 1;
    return v;
  }();
  static const t_binw w100{long_one.data(), 100};
  std::vector<t_bit> minus_one_100(100, 1);

  table.push_back({"binw_create_empty()", 1,
                   [](FaultRun& r) {
                     t_binw* w = nullptr;
                     r.call([&] { w = binw_create_empty(); });
                     r.check(
                         r.failed() ? w == nullptr : w != nullptr && w->v == nullptr && w->l == 0,
                         "empty word");
                     if (w != nullptr) binw_destroy(w);
                   },
                   [empty](long, bool) { return empty; }});
  table.push_back(WordRow(
      "binw_create(4)", [] { return binw_create(4); }, Cells({0, 0, 0, 0}), 4,
      empty + L("crypt::binw_create -> %s\n"), create, false));
  table.push_back({"binw_create_random(20)", 1 + 1,
                   [](FaultRun& r) {
                     t_binw* w = nullptr;
                     r.call([&] { w = binw_create_random(20); });
                     if (r.failed() && r.fail_at() == 1)
                       r.check(w == nullptr, "null word");
                     else
                       r.check(w != nullptr && w->l == 20 && (w->v == nullptr) == r.failed(),
                               "word");
                     if (w != nullptr) binw_destroy(w);
                   },
                   [empty](long k, bool) {
                     return k == 1 ? empty + L("crypt::binw_create_random -> %s\n")
                                   : L("crypt::bit_create_random -> %s\n");
                   }});
  table.push_back(WordRow(
      "binw_z_fill(5 cells, 2)", [] { return binw_z_fill(&w5, 2); }, Cells({1, 0, 0, 0, 0}), 5,
      empty + L("crypt::binw_z_fill -> %s\n"), create + L("crypt::bit_z_fill -> %s\n"), true));
  table.push_back(WordRow(
      "binw_add(3 cells, 5 cells)", [] { return binw_add(&w3, &w5); }, Cells({0, 0, 0, 0, 1}), 5,
      empty + L("crypt::binw_add -> %s\n"), create + L("crypt::bit_add -> %s\n"), true));
  table.push_back(WordRow(
      "binw_not(5 cells)", [] { return binw_not(&w5); }, Cells({0, 1, 0, 0, 1}), 5,
      empty + L("crypt::binw_not -> %s\n"), create + L("crypt::bit_not -> %s\n"), true));
  table.push_back(WordRow(
      "binw_1_complement(3 cells)", [] { return binw_1_complement(&w3); },
      Cells64(static_cast<uint64_t>(-3)), 3, empty, create, true));
  table.push_back(WordRow(
      "binw_1_complement(64 cells)", [] { return binw_1_complement(&w150); }, m150, 64, empty,
      create, true));
  table.push_back(WordRow(
      "binw_1_complement(100 cells)", [] { return binw_1_complement(&w100); }, minus_one_100, 100,
      empty, create + L("crypt::bit_not -> %s\n"), true));
  table.push_back({"binw_1_complement(null)", 1,
                   [](FaultRun& r) {
                     t_binw* w = nullptr;
                     r.call([&] {
                       errno = kPresetErrno;
                       w = binw_1_complement(nullptr);
                     });
                     r.check(
                         r.failed() ? w == nullptr : w != nullptr && w->v == nullptr && w->l == 0,
                         "empty word");
                     if (w != nullptr) binw_destroy(w);
                   },
                   [empty](long, bool) { return empty + L("crypt::binw_1_complement -> %s\n"); },
                   Line("crypt::binw_1_complement -> %s\n", kPresetErrno)});
  table.push_back(WordRow(
      "dec_to_binw(-150)", [] { return dec_to_binw(-150); }, m150, 64,
      empty + L("crypt::dec_to_binw -> %s\n"), create, true));
  table.push_back(WordRow(
      "str_to_binw(\"A\")", [] { return str_to_binw("A", 1); }, Cells64('A'), 64,
      empty + L("crypt::str_to_binw -> %s\n"), create, true));
}

// ---- texts and descriptor strings ------------------------------------------------

// A scenario of a routine that returns a new text from one allocation.
Scenario TextRow(std::string name, std::function<char*()> make, std::string want,
                 std::string lines) {
  return {std::move(name), 1,
          [make = std::move(make), want = std::move(want)](FaultRun& r) {
            char* p = nullptr;
            r.call([&] { p = make(); });
            r.check(r.failed() ? p == nullptr
                               : p != nullptr && std::memcmp(p, want.data(), want.size() + 1) == 0,
                    "text");
            if (p != nullptr) deallocate_1D_c(p);
          },
          [lines = std::move(lines)](long, bool) { return lines; }};
}

// A descriptor string: create_1D_c's record, then its array; a record
// without its array is released at once (its deallocate line).
Scenario StrdaRow(std::string name, std::function<t_1Dc*()> make, std::string want) {
  return {std::move(name), 2,
          [make = std::move(make), want = std::move(want)](FaultRun& r) {
            t_1Dc* d = nullptr;
            r.call([&] { d = make(); });
            r.check(r.failed() ? d == nullptr
                               : d != nullptr && d->x == want.size() + 1 &&
                                     std::memcmp(d->da, want.data(), want.size() + 1) == 0,
                    "descriptor string");
            if (d != nullptr) destroy_1D_c(d);
          },
          [](long k, bool) {
            return k == 1 ? L("create_da::create_1D_c -> %s\n")
                          : L("allocate::allocate_1D_c -> %s\n") +
                                L("create_da::create_1D_c -> %s\n") +
                                L("deallocate::deallocate_1D_c -> %s\n");
          }};
}

void AddTexts(std::vector<Scenario>& table) {
  const std::string a1 = L("allocate::allocate_1D_c -> %s\n");
  table.push_back(TextRow(
      "str_copy(\"hello\")", [] { return str_copy("hello"); }, "hello", a1));
  table.push_back(TextRow(
      "str_copy(\"\")", [] { return str_copy(""); }, "", a1));
  table.push_back(TextRow(
      "str_copy_tab(\"ab\\0c\", 4)", [] { return str_copy_tab("ab\0c", 4); },
      std::string("ab\0c", 4), L("str::str_copy_array -> %s")));
  table.push_back(TextRow(
      "str_concat(\"ab\", \"cde\")",
      [] {
        char a[] = "ab", b[] = "cde";
        return str_concat(a, b);
      },
      "abcde", a1));
  table.push_back(TextRow(
      "str_concat_const(\"ab\", \"cd\")", [] { return str_concat_const("ab", "cd"); }, "abcd", a1));
  table.push_back(TextRow(
      "str_concat_const(\"\", \"\")", [] { return str_concat_const("", ""); }, "", a1));
  for (const auto& [text, start, end, want] :
       {std::tuple<const char*, char, char, const char*>{"x(ab(c)d", '(', ')', "abc"},
        {"no marker", '[', ']', ""},
        {"|one|two|", '|', '|', "one"}}) {
    table.push_back(TextRow(
        std::string("str_extract(\"") + text + "\")",
        [text = text, start = start, end = end] { return str_extract(text, start, end); }, want,
        a1 + L("str :: str_extract :: %s")));
  }
  table.push_back(StrdaRow(
      "strda_copy(\"abc\")", [] { return strda_copy("abc"); }, "abc"));
  table.push_back(StrdaRow(
      "strda_copy(\"\")", [] { return strda_copy(""); }, ""));
  table.push_back(StrdaRow(
      "strda_concat(\"ab\", \"c\")",
      [] {
        char a[] = "ab\0zz", b[] = "c";
        const t_1Dc s1{a, sizeof a}, s2{b, sizeof b};
        return strda_concat(&s1, &s2);
      },
      "abc"));
}

// ---- the dictionary ------------------------------------------------------------------

// The sizes of the twelve sets, in member order.
bool WholeDictionary(const t_dictionnary* d) {
  if (d == nullptr) return false;
  const t_1Dc* const sets[] = {d->numeric,       d->alpha,         d->ALPHA,
                               d->Alpha,         d->alpha_numeric, d->ALPHA_numeric,
                               d->Alpha_numeric, d->hexa_numeric,  d->hexa_alpha,
                               d->hexa,          d->ascii,         d->asciie};
  const uint64_t x[] = {11, 27, 27, 53, 37, 37, 63, 11, 7, 17, 129, 257};
  for (int i = 0; i < 12; ++i)
    if (sets[i] == nullptr || sets[i]->da == nullptr || sets[i]->x != x[i]) return false;
  return std::strcmp(d->hexa->da, "ABCDEF0123456789") == 0 &&
         static_cast<unsigned char>(d->asciie->da[255]) == 255;
}

// Allocation order of a build: six composed sources (one text each), then
// the twelve sets, each a create_1D_c record and its array. A failed source
// ends the build with its allocation line alone; a failed set with the lines
// of create_1D_c, and the deallocate line of a record without its array.
std::string BuildLog(long k) {
  if (k <= 6) return L("allocate::allocate_1D_c -> %s\n");
  if ((k - 7) % 2 == 0) return L("create_da::create_1D_c -> %s\n");
  return L("allocate::allocate_1D_c -> %s\n") + L("create_da::create_1D_c -> %s\n") +
         L("deallocate::deallocate_1D_c -> %s\n");
}

void AddDictionary(std::vector<Scenario>& table) {
  table.push_back({"dictionnary_create()", 1 + 6 + 2 * 12,
                   [](FaultRun& r) {
                     t_dictionnary* d = nullptr;
                     r.call([&] { d = dictionnary_create(); });
                     r.check(r.failed() ? d == nullptr : WholeDictionary(d), "dictionary");
                     if (d != nullptr) dictionnary_destroy(d);
                   },
                   [](long k, bool) {
                     return k == 1 ? L("dictionnary::dictionnary_create -> %s\n") : BuildLog(k - 1);
                   }});
  table.push_back({"dictionnary_initialize(record)", 6 + 2 * 12,
                   [](FaultRun& r) {
                     // The caller's record; on failure the routine releases it.
                     auto* mine = static_cast<t_dictionnary*>(std::malloc(sizeof(t_dictionnary)));
                     ASSERT_NE(mine, nullptr);
                     t_dictionnary* d = nullptr;
                     r.call([&] { d = dictionnary_initialize(mine); });
                     r.check(r.failed() ? d == nullptr : d == mine && WholeDictionary(d),
                             "dictionary");
                     if (d != nullptr) dictionnary_destroy(d);
                   },
                   [](long k, bool) { return BuildLog(k); }});
  // The six sources are composed before the record is looked at.
  table.push_back({"dictionnary_initialize(null)", 6,
                   [](FaultRun& r) {
                     t_dictionnary* d = nullptr;
                     r.call([&] {
                       errno = kPresetErrno;
                       d = dictionnary_initialize(nullptr);
                     });
                     r.check(d == nullptr, "null");
                   },
                   [](long, bool) {
                     return L("allocate::allocate_1D_c -> %s\n") +
                            L("dictionnary::dictionnary_initialize -> %s\n");
                   },
                   Line("dictionnary::dictionnary_initialize -> %s\n", kPresetErrno)});
}

// ---- durations ---------------------------------------------------------------------

// A record made outside the sweep, holding `seconds` split.
t_time* Duration(double seconds) {
  t_time* t = time_create_structure();
  if (t != nullptr) time_format(seconds, t);
  return t;
}

// The six quantities of a complete record.
std::vector<double> Values(const t_time* t) {
  return {*t->yea, *t->mon, *t->day, *t->hou, *t->min, *t->sec};
}

bool Fields(const t_time* t, std::initializer_list<double> want) {
  if (is_time_null(t)) return false;
  const double got[] = {*t->yea, *t->mon, *t->day, *t->hou, *t->min, *t->sec};
  return std::equal(want.begin(), want.end(), got);
}

// The record, then its six quantities; a failed quantity leaves the
// allocation line alone.
std::string CreateLog(long k) {
  return k == 1 ? L("tim::time_create_structure -> %s\n") : L("allocate::allocate_1D_d -> %s\n");
}

void AddDurations(std::vector<Scenario>& table) {
  table.push_back({"time_create_structure()", 1 + 6,
                   [](FaultRun& r) {
                     t_time* t = nullptr;
                     r.call([&] { t = time_create_structure(); });
                     r.check(r.failed() ? t == nullptr : Fields(t, {0, 0, 0, 0, 0, 0}), "record");
                     StopsAtTheFailure(r);
                     if (t != nullptr) time_destroy_structure(t);
                   },
                   [](long k, bool) { return CreateLog(k); }});
  for (const bool sub : {false, true}) {
    const std::string name = sub ? "time_sub" : "time_add";
    table.push_back(
        {name + "(300 days, 100 days)", 1 + 6,
         [sub](FaultRun& r) {
           t_time* a = Duration(300 * 86400.0);
           t_time* b = Duration(100 * 86400.0);
           ASSERT_FALSE(is_time_null(a) || is_time_null(b));
           const std::vector<double> va = Values(a), vb = Values(b);
           t_time* t = nullptr;
           r.call([&] { t = sub ? time_sub(a, b) : time_add(a, b); });
           r.check(r.failed() ? t == nullptr
                              : Fields(t, sub ? std::initializer_list<double>{0, 6, 20, 0, 0, 0}
                                              : std::initializer_list<double>{1, 1, 5, 0, 0, 0}),
                   "record");
           r.check(Values(a) == va && Values(b) == vb, "operands untouched");
           if (t != nullptr) time_destroy_structure(t);
           time_destroy_structure(a);
           time_destroy_structure(b);
         },
         [](long k, bool) { return CreateLog(k) + L("tim::time_format -> %s\n"); }});
    table.push_back({name + "(record, incomplete record)", 1 + 6,
                     [sub](FaultRun& r) {
                       t_time* a = Duration(60);
                       ASSERT_FALSE(is_time_null(a));
                       t_time b = *a;
                       b.sec = nullptr;
                       t_time* t = nullptr;
                       r.call([&] {
                         errno = kPresetErrno;
                         t = sub ? time_sub(a, &b) : time_add(a, &b);
                       });
                       r.check(t == nullptr, "null");
                       time_destroy_structure(a);
                     },
                     [](long k, bool) { return CreateLog(k) + L("tim::time_second -> %s\n"); },
                     Line("tim::time_second -> %s\n", kPresetErrno)});
  }
}

// ---- the file readers and the file record ------------------------------------------

// The content of a file or pipe the readers take.
std::string Content(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>("ab\ncd\0e"[i % 7]);
  return s;
}

// What the readers read: a regular file "f.txt" of n bytes in the test's
// directory, a pipe of n bytes, or /proc/version, a regular file whose
// reported size (0) falls short of its content (unlike /proc/self/cmdline,
// valgrind leaves it alone).
enum class Kind { kFile, kPipe, kProc };

struct Source {
  Kind kind;
  std::size_t n = 0;  // the size of a file or a pipe
  std::string content() const {
    return kind == Kind::kProc ? bktest::ReadFile("/proc/version") : Content(n);
  }
  std::string name() const {
    if (kind == Kind::kProc) return "/proc/version";
    return (kind == Kind::kPipe ? "pipe of " : "file of ") + std::to_string(n) + " bytes";
  }
};

// Runs fn(path) over a fresh source.
template <class Fn>
void WithSource(const Source& src, Fn fn) {
  if (src.kind == Kind::kPipe) {
    bktest::PipeFeeder p(Content(src.n));
    fn(p.path());
  } else if (src.kind == Kind::kProc) {
    fn("/proc/version");
  } else {
    bktest::WriteFile("f.txt", Content(src.n));
    fn("f.txt");
  }
}

bool Bytes(const char* got, const std::string& want, bool terminated) {
  return got != nullptr && std::memcmp(got, want.data(), want.size()) == 0 &&
         (!terminated || got[want.size()] == '\0');
}

// The growing readers' allocations over a source: their first buffer (a
// regular file's reported size and one, or a block when the size tells
// nothing: a pipe, /proc/version, an empty file); for a source of unknown
// size whose first 4 KiB read comes back full (the pipe), the scratch block
// that it is read through; one for each growth while they read (64 KiB ->
// 128 KiB -> 256 KiB for a pipe of 150000 bytes); and, when the buffer ends
// up larger than its content, a last one that gives back the unused room.
// Only the scratch block (without it the source is read on the stack) and
// that last one may fail without failing the read.
long Scratch(const Source& src) { return src.kind == Kind::kPipe ? 1 : 0; }
long Growths(const Source& src) { return src.kind == Kind::kPipe ? 2 : 0; }
bool Trimmed(const Source& src) { return src.kind != Kind::kFile || src.n == 0; }
bool TrimSite(const Source& src, long k) {
  return Trimmed(src) && k == 2 + Scratch(src) + Growths(src);
}
long ReadSites(const Source& src) {
  return 1 + Scratch(src) + Growths(src) + (Trimmed(src) ? 1 : 0);
}
// Whether failing allocation k (alone, or with every one after it) still
// reads the whole content.
bool Spared(const Source& src, long k, bool persistent) {
  return TrimSite(src, k) || (Scratch(src) != 0 && k == 2 && !persistent);
}
bool Whole(const FaultRun& r, const Source& src) {
  return !r.failed() || Spared(src, r.fail_at(), r.persistent());
}

// A reader of a whole source into one terminated text: the content, or null
// and log(k) when allocation k failed (the trim alone fails nothing).
Scenario WholeReadRow(const std::string& reader, char* (*read)(const char*), const Source& src,
                      std::function<std::string(long k)> log) {
  return {reader + "(" + src.name() + ")", ReadSites(src),
          [read, src](FaultRun& r) {
            WithSource(src, [&](const char* p) {
              char* s = nullptr;
              r.call([&] { s = read(p); });
              const bool whole = Whole(r, src);
              r.check(whole ? Bytes(s, src.content(), true) : s == nullptr, "content");
              if (s != nullptr) deallocate_1D_c(s);
            });
          },
          [src, log = std::move(log)](long k, bool persistent) {
            return Spared(src, k, persistent) ? std::string() : log(k);
          }};
}

void AddFiles(std::vector<Scenario>& table) {
  const std::string a1 = L("allocate::allocate_1D_c -> %s\n");
  const std::string s2 = L("file::file_to_string_2 -> %s\n");
  const std::string t1 = L("file::file_to_string_1 -> %s\n");
  const Source sources[] = {{Kind::kFile, 3},
                            {Kind::kFile, 0},
                            {Kind::kFile, 150000},
                            {Kind::kPipe, 150000},
                            {Kind::kProc}};
  for (const Source& src : sources) {
    // A regular file: one buffer of the counted length and a terminator. Any
    // other source (and an empty file) is read once into a first buffer that
    // grows as file_to_string_3's does.
    table.push_back(WholeReadRow("file_to_string_1", file_to_string_1, src,
                                 [a1, t1](long k) { return k == 1 ? a1 : t1; }));
    table.push_back(
        WholeReadRow("file_to_string_2", file_to_string_2, src, [s2](long) { return s2; }));
    // file_to_string_3: allocate_1D_c's first buffer, then the growths and
    // the trim. Without its first buffer it reads into one grown from none
    // (an empty source then gives null); a failed growth gives null, no line.
    table.push_back({"file_to_string_3(" + src.name() + ")", ReadSites(src),
                     [src](FaultRun& r) {
                       WithSource(src, [&](const char* p) {
                         uint64_t l = 99;
                         char* s = nullptr;
                         r.call([&] { s = file_to_string_3(p, &l); });
                         const std::string text = src.content();
                         const std::string want = text.empty() ? std::string(1, '\0') : text;
                         bool whole = Whole(r, src);
                         if (r.fail_at() == 1 && !r.persistent()) whole = !text.empty();
                         if (whole)
                           r.check(Bytes(s, want, false) && l == text.size(), "content");
                         else
                           r.check(s == nullptr && l == 0, "null");
                         if (s != nullptr) deallocate_1D_c(s);
                       });
                     },
                     [a1, src](long k, bool) {
                       if (k == 1) return a1;
                       return std::string();
                     }});
    // The counters' scratch block, taken for a pipe or a file of 4 KiB or
    // more: without it they read on the stack, with the same results.
    const long scratch = src.kind == Kind::kPipe || (src.kind == Kind::kFile && src.n >= 4096);
    table.push_back(
        {"file_count_occurrence, file_count_line(" + src.name() + ")", 2 * scratch,
         [src](FaultRun& r) {
           uint64_t n = 0, lines = 0;
           r.call([&] {
             WithSource(src, [&](const char* p) { n = file_count_occurrence(p, 'c'); });
             WithSource(src, [&](const char* p) { lines = file_count_line(p); });
           });
           const std::string text = src.content();
           const uint64_t want = static_cast<uint64_t>(
               std::count(text.begin(), std::find(text.begin(), text.end(), '\0'), 'c'));
           r.check(n == want, "count");
           r.check(lines == static_cast<uint64_t>(std::count(text.begin(), text.end(), '\n')),
                   "lines");
         },
         [](long, bool) { return std::string(); }});
  }
  // The record, the copy of its path, its content.
  table.push_back({"file_create(file of 5 bytes)", 2 + ReadSites({Kind::kFile, 5}),
                   [](FaultRun& r) {
                     bktest::WriteFile("f.txt", Content(5));
                     char path[] = "f.txt";
                     t_file* f = nullptr;
                     r.call([&] { f = file_create(path); });
                     r.check(r.failed() ? f == nullptr
                                        : f != nullptr && f->f == nullptr && f->l == 5 &&
                                              std::strcmp(f->p, "f.txt") == 0 &&
                                              Bytes(f->s, Content(5), true),
                             "record");
                     if (f != nullptr) file_destroy(f);
                   },
                   [a1, s2](long k, bool) {
                     if (k == 1) return L("file::file_create -> %s\n");
                     return k == 2 ? a1 : s2;
                   }});
}

// ---- the block of a long listing ----------------------------------------------

// A listing of more than about 3.5 KiB of output moves once from its 4 KiB
// stack block into a 64 KiB block from malloc; when that allocation fails it
// goes on in the stack block. Its failure changes nothing: the same bytes as
// printf's, errno kept, no log line, nothing left allocated.
Scenario LongListing(std::string name, std::function<void()> list, std::string want) {
  return {std::move(name), 1,
          [list = std::move(list), want = std::move(want)](FaultRun& r) {
            bool kept = false;
            bktest::StdoutCapture out;
            r.call([&] {
              errno = EDOM;
              list();
              kept = errno == EDOM;
            });
            r.check(out.finish() == want, "output");
            r.check(kept, "errno");
          },
          [](long, bool) { return std::string(); }};
}

void AddListingBlock(std::vector<Scenario>& table) {
  static std::vector<int> cells(40 * 50);
  static std::vector<int*> rows(40);
  std::string want = "-----------------t-----------------\n";
  char line[64];
  for (int i = 0; i < 40; ++i) {
    rows[i] = &cells[i * 50];
    for (int j = 0; j < 50; ++j) {
      rows[i][j] = (i * 50 + j) * 104729 - 100000000;
      std::snprintf(line, sizeof line, "p[%d][%d]=%d\n", i, j, rows[i][j]);
      want += line;
    }
  }
  table.push_back(LongListing(
      "display_2D_i(40 x 50), 30 KiB of output", [] { display_2D_i(rows.data(), 40, 50, "t"); },
      want));
  // Whole numbers of up to 4933 digits, written in pieces across the block,
  // after 5 KiB of short ones: where x87 arithmetic is emulated in double
  // precision (valgrind), the huge ones go to printf, which does not fill
  // the block.
  static long double lds[400];
  const long double huge[] = {LDBL_MAX, -1e4000L, -0x1p128L, NAN, 1e3000L};
  for (std::size_t i = 0; i < std::size(lds); ++i)
    lds[i] = i >= 300 ? huge[i % std::size(huge)] : static_cast<long double>(i) / 3;
  want = "-----------------t-----------------\n";
  std::vector<char> text(6000);
  for (std::size_t i = 0; i < std::size(lds); ++i) {
    std::snprintf(text.data(), text.size(), "p[%zu]=%Lf\n", i, lds[i]);
    want += text.data();
  }
  table.push_back(LongListing(
      "display_1D_ld(LDBL_MAX, -1e4000, ...), 240 KiB of output",
      [] { display_1D_ld(lds, std::size(lds), "t"); }, want));
}

// ---- routines that allocate nothing ---------------------------------------------------

// Listings of less than 3.5 KiB of output, counts and conversions back that
// must not allocate, so that they cannot fail for memory: their run makes no
// allocation at all.
Scenario NoAllocation(std::string name, std::function<void()> call) {
  return {std::move(name), 0,
          [call = std::move(call)](FaultRun& r) {
            bktest::StdoutCapture out;  // listings are not wanted here
            r.call(call);
            out.finish();
          },
          [](long, bool) { return std::string("(no allocation expected)"); }};
}

void AddNonAllocating(std::vector<Scenario>& table) {
  static const std::vector<t_bit> cells = Cells64(static_cast<uint64_t>(-150));
  table.push_back(NoAllocation("bin_to_dec(-150)", [] { (void)bin_to_dec(cells.data(), 64); }));
  table.push_back(NoAllocation("bit_display(64 cells)", [] { bit_display(cells.data(), 64); }));
  table.push_back(NoAllocation("display_1D_d, display_3D_ld, displayda_2D_c", [] {
    double d[3] = {1.5, -2, 0};
    display_1D_d(d, 3, "d");
    long double ld = -1e1000L, *row = &ld, **plane = &row;
    display_3D_ld(&plane, 1, 1, 1, "ld");
    char a[] = "ab", b[] = "cd";
    char* rows[] = {a, b};
    const t_2Dc s{rows, 2, 2};
    displayda_2D_c(&s, "c");
  }));
  table.push_back(NoAllocation("str_search, str_count_alpha, str_is_numeric", [] {
    (void)str_search("ababac", "abac");
    (void)str_count_alpha("a1b2");
    (void)str_is_numeric("123");
  }));
  table.push_back(NoAllocation("time_second, time_format, time_display", [] {
    double f[6] = {1, 2, 3, 4, 5, 6};
    t_time t{&f[0], &f[1], &f[2], &f[3], &f[4], &f[5]};
    (void)time_second(&t);
    time_format(1e9, &t);
    time_display(&t);
  }));
  table.push_back(NoAllocation("file_length, file_count_line of a small file", [] {
    bktest::WriteFile("g.txt", Content(200000));
    bktest::WriteFile("h.txt", Content(3000));
    (void)file_length("g.txt");
    (void)file_count_line("h.txt");
  }));
}

// ---- the table ----------------------------------------------------------------

std::vector<Scenario> Scenarios() {
  std::vector<Scenario> table;
#define ADD_TYPED_ARRAYS_(t, E) AddTypedArrays<bktypes::Api<E>>(table);
  BASEKIT_PTROP_TYPES(ADD_TYPED_ARRAYS_)
#undef ADD_TYPED_ARRAYS_
  AddBits(table);
  AddTexts(table);
  AddDictionary(table);
  AddDurations(table);
  AddFiles(table);
  AddListingBlock(table);
  AddNonAllocating(table);
  return table;
}

// ---- the sweep ----------------------------------------------------------------

// Each scenario is a test of its own, named after it.
std::vector<Scenario> NamedScenarios() {
  std::vector<Scenario> table = Scenarios();
  std::set<std::string> taken;
  for (Scenario& s : table) {
    std::string name;
    for (const char ch : s.name) {
      if (std::isalnum(static_cast<unsigned char>(ch)))
        name += ch;
      else if (ch == '-')
        name += "minus";
      else if (!name.empty() && name.back() != '_')
        name += '_';
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    s.test_name = name;
    for (int i = 2; !taken.insert(s.test_name).second; ++i)
      s.test_name = name + "_" + std::to_string(i);
  }
  return table;
}

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class FaultSweep : public bktest::LogTest, public ::testing::WithParamInterface<Scenario> {};

// The failures handed to the handler during a run: the same lines as the
// stream's, in the same order (each without the newline the stream got),
// and the thread's last failure the last of them.
class HandlerLines : public FaultRun::Capture {
 public:
  void begin() override {
    lines_.clear();
    logger_clear_failure();
    logger_set_handler(
        [](const t_failure* f, void* ctx) {
          static_cast<std::vector<std::string>*>(ctx)->emplace_back(f->line);
        },
        &lines_);
  }
  void end(FaultRun& r) override {
    logger_set_handler(nullptr, nullptr);
    const std::string& log = r.log();
    std::size_t at = 0;
    bool same = true;
    for (const std::string& line : lines_) {
      same = same && log.compare(at, line.size(), line) == 0;
      at += line.size();
      if (at < log.size() && log[at] == '\n') ++at;
    }
    r.check(same && at == log.size(), "handler lines " + ::testing::PrintToString(lines_) +
                                          " against the stream's " + ::testing::PrintToString(log));
    const t_failure* last = logger_last_failure();
    r.check(lines_.empty() ? last == nullptr : last != nullptr && lines_.back() == last->line,
            "last failure");
  }

 private:
  std::vector<std::string> lines_;
};

TEST_P(FaultSweep, EveryAllocation) {
  const Scenario& s = GetParam();
  HandlerLines handler;
  const bktest::SweepCounts c = bktest::SweepAllocations(
      [&](FaultRun& r) {
        s.body(r);
        const std::string want = r.failed() ? s.log(r.fail_at(), r.persistent()) : s.clean_log;
        r.check(r.log() == want, "log\n  got:  " + ::testing::PrintToString(r.log()) +
                                     "\n  want: " + ::testing::PrintToString(want));
      },
      {&handler});
  EXPECT_EQ(c.sites, s.sites) << "allocations of the run in which nothing fails";
  std::printf("%s: %ld allocation sites, %ld transient and %ld persistent runs\n", s.name.c_str(),
              c.sites, c.transient_runs, c.persistent_runs);
}

INSTANTIATE_TEST_SUITE_P(Routines, FaultSweep, ::testing::ValuesIn(NamedScenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                           return info.param.test_name;
                         });

}  // namespace
