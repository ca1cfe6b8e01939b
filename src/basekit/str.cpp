#include "basekit/str.h"

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "basekit/internal/byte_count.h"
#include "basekit/internal/cpu.h"
#include "basekit/internal/diag.h"
#include "basekit/internal/search.h"

namespace {

using basekit::internal::best_path;
using basekit::internal::count_byte;
using basekit::internal::count_class;
using basekit::internal::in_class;
using basekit::internal::kDigits;
using basekit::internal::kLetters;

// A block for a text of l characters and its terminator, which the caller
// writes whole before returning it: from malloc, since zero-filling it first
// would only be overwritten. Refused and reported as allocate_1D_c refuses and
// reports a count of l + 1 characters: a size beyond PTRDIFF_MAX is ENOMEM
// before the allocator is asked, and either failure writes its line.
char* text_block(std::size_t l) {
  char* s = nullptr;
  if (l < PTRDIFF_MAX)
    s = static_cast<char*>(std::malloc(l + 1));
  else
    errno = ENOMEM;
  if (s == nullptr) basekit::internal::log_errno("allocate::allocate_1D_c -> %s\n");
  return s;
}

}  // namespace

extern "C" uint64_t str_length(const char* S) { return std::strlen(S); }

extern "C" uint64_t str_count_occurrence(const char* s, char c) {
  if (c == '\0') return 0;
  return count_byte(s, std::strlen(s), c, best_path());
}

extern "C" uint64_t str_count_occurrence_n(const char* S, uint64_t n, char c) {
  return n == 0 ? 0 : count_byte(S, n, c, best_path());
}

extern "C" uint64_t str_count_alpha_n(const char* S, uint64_t n) {
  return n == 0 ? 0 : count_class(S, n, kLetters, best_path());
}

extern "C" uint64_t str_count_numeric_n(const char* S, uint64_t n) {
  return n == 0 ? 0 : count_class(S, n, kDigits, best_path());
}

extern "C" uint64_t is_in_list(char c, const char* c_list) {
  return c != '\0' && std::strchr(c_list, c) != nullptr;
}

extern "C" uint64_t is_alpha(char c) { return in_class(static_cast<unsigned char>(c), kLetters); }

extern "C" uint64_t is_numeric(char c) { return in_class(static_cast<unsigned char>(c), kDigits); }

extern "C" uint64_t str_count_alpha(const char* s) {
  return count_class(s, std::strlen(s), kLetters, best_path());
}

extern "C" uint64_t str_count_numeric(const char* s) {
  return count_class(s, std::strlen(s), kDigits, best_path());
}

extern "C" uint64_t str_is_alpha(const char* s) {
  const std::size_t n = std::strlen(s);
  return count_class(s, n, kLetters, best_path()) == n;
}

extern "C" uint64_t str_is_numeric(const char* s) {
  const std::size_t n = std::strlen(s);
  return count_class(s, n, kDigits, best_path()) == n;
}

extern "C" char* str_copy(const char* S) {
  const std::size_t n = std::strlen(S);
  char* s = text_block(n);
  if (s == nullptr) return nullptr;
  std::memcpy(s, S, n + 1);
  return s;
}

extern "C" char* str_copy_tab(const char* S, uint64_t length) {
  // A room of length + 1 beyond PTRDIFF_MAX fails as the allocator fails it.
  char* s = nullptr;
  if (length < PTRDIFF_MAX)
    s = static_cast<char*>(std::malloc(length + 1));
  else
    errno = ENOMEM;
  if (s == nullptr) {
    basekit::internal::log_errno("str::str_copy_array -> %s");
    return nullptr;
  }
  if (length != 0) std::memcpy(s, S, length);
  s[length] = '\0';
  return s;
}

extern "C" void str_replace(char* s, const char* S) { std::memcpy(s, S, std::strlen(S) + 1); }

extern "C" char* str_concat_const(const char* s1, const char* s2) {
  const std::size_t n1 = std::strlen(s1);
  const std::size_t n2 = std::strlen(s2);
  char* s0 = text_block(n1 + n2);
  if (s0 == nullptr) return nullptr;
  std::memcpy(s0, s1, n1);
  std::memcpy(s0 + n1, s2, n2 + 1);
  return s0;
}

extern "C" char* str_concat(char* s1, char* s2) { return str_concat_const(s1, s2); }

extern "C" uint64_t str_search(const char* s, const char* pattern) {
  return basekit::internal::search::find(s, pattern, best_path(),
                                         basekit::internal::search::Mode::kAdaptive);
}

namespace {

namespace search = basekit::internal::search;

int64_t index(std::size_t at) { return at == search::kNone ? -1 : static_cast<int64_t>(at); }

// The occurrences of p[0, m) in s[0, n), or in the terminated s when n is
// search::kTerminated.
uint64_t count_pattern(const char* s, std::size_t n, const char* p, std::size_t m) {
  if (m == 0 || (n != search::kTerminated && m > n)) return 0;
  if (m == 1)
    return count_byte(s, n == search::kTerminated ? std::strlen(s) : n, p[0], best_path());
  return search::count(s, n, p, m, best_path(), search::Mode::kAdaptive);
}

}  // namespace

extern "C" int64_t str_find(const char* S, const char* P) {
  return index(search::locate(S, search::kTerminated, P, std::strlen(P), best_path(),
                              search::Mode::kAdaptive));
}

extern "C" int64_t str_find_n(const char* S, uint64_t n, const char* P, uint64_t m) {
  return index(search::locate(S, n, P, m, best_path(), search::Mode::kAdaptive));
}

extern "C" uint64_t str_count_pattern(const char* S, const char* P) {
  return count_pattern(S, search::kTerminated, P, std::strlen(P));
}

extern "C" uint64_t str_count_pattern_n(const char* S, uint64_t n, const char* P, uint64_t m) {
  return count_pattern(S, n, P, m);
}

extern "C" char* str_extract(const char* s, char start, char end) {
  const std::size_t n = std::strlen(s);
  const char* run = s + n;  // no start: an empty run at the end
  const char* stop = s + n;
  if (start != '\0') {
    if (const void* at = std::memchr(s, start, n)) run = static_cast<const char*>(at) + 1;
  }
  if (end != '\0' && run != stop) {
    if (const void* at = std::memchr(run, end, stop - run)) stop = static_cast<const char*>(at);
  }
  const std::size_t span = stop - run;
  // Further start characters inside the run are left out (none when start == end,
  // since the run stops at the second one).
  const std::size_t skipped =
      (run != stop && start != end) ? count_byte(run, span, start, best_path()) : 0;
  const std::size_t l = span - skipped;

  char* out = text_block(l);
  if (out == nullptr) {
    basekit::internal::log_errno("str :: str_extract :: %s");
    return nullptr;
  }
  if (skipped == 0) {
    std::memcpy(out, run, span);
  } else {
    char* w = out;
    while (run != stop) {
      const void* at = std::memchr(run, start, stop - run);
      const char* piece_end = at ? static_cast<const char*>(at) : stop;
      std::memcpy(w, run, piece_end - run);
      w += piece_end - run;
      run = at ? piece_end + 1 : stop;
    }
  }
  out[l] = '\0';
  return out;
}

// ---- descriptor strings ----------------------------------------------------

namespace {

// A descriptor of room x from create_1D_c, or null. A record without its
// array is released here; create_1D_c has written its lines.
t_1Dc* create_room(uint64_t x) {
  t_1Dc* d = create_1D_c(x);
  if (d != nullptr && d->da == nullptr) {
    destroy_1D_c(d);
    return nullptr;
  }
  return d;
}

// The precision that prints at most n characters.
inline int precision(uint64_t n) { return n > INT_MAX ? INT_MAX : static_cast<int>(n); }

}  // namespace

extern "C" t_1Dc* strda_copy(const char* S) {
  const uint64_t x = std::strlen(S) + 1;
  t_1Dc* d = create_room(x);
  if (d == nullptr) return nullptr;
  std::memcpy(d->da, S, x);
  return d;
}

namespace {

// Overwrites s with S[0, S_length) and a terminator when that fits below its
// room; otherwise the refusal line of `routine`, which shows S up to its first
// zero and at most `shown` characters of it (all of it when negative).
void replace_run(t_1Dc* s, const char* S, uint64_t S_length, const char* routine, int shown) {
  if (!(S_length < s->x)) {
    basekit::internal::log_line("str::%s -> you want to copy \"%.*s\" which its length is %" PRIu64
                                " but destination's max length is %" PRIu64 "\n",
                                routine, shown, S, S_length, s->x);
    return;
  }
  if (S_length != 0) std::memcpy(s->da, S, S_length);
  s->da[S_length] = '\0';
}

}  // namespace

extern "C" void strda_replace(t_1Dc* s, const char* S) {
  if (s == nullptr || S == nullptr) {
    basekit::internal::log_errno("str::strda_replace -> %s");
    return;
  }
  replace_run(s, S, std::strlen(S), "strda_replace", -1);
}

extern "C" void strda_replace_tab(t_1Dc* s, const char* S, uint64_t S_length) {
  if (s == nullptr || S == nullptr) {
    basekit::internal::log_errno("str :: str_replace_tab :: %s");
    return;
  }
  replace_run(s, S, S_length, "strda_replace_tab", precision(S_length));
}

extern "C" t_1Dc* strda_concat(const t_1Dc* s1, const t_1Dc* s2) {
  const uint64_t n1 = std::strlen(s1->da);
  const uint64_t n2 = std::strlen(s2->da);
  t_1Dc* d = create_room(n1 + n2 + 1);
  if (d == nullptr) return nullptr;
  std::memcpy(d->da, s1->da, n1);
  std::memcpy(d->da + n1, s2->da, n2);
  d->da[n1 + n2] = '\0';
  return d;
}
