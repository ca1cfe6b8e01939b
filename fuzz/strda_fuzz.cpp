// Descriptor strings with fuzzed rooms: strda_replace and strda_replace_tab
// never write past the descriptor's x characters (its array is a block of
// exactly x bytes), refuse exactly when the text does not fit (length >= x),
// leave the descriptor untouched and log the exact refusal line then, and
// otherwise write the text, its terminator and nothing else. strda_copy and
// strda_concat give exact copies; null arguments give their lines.
//
// Input: the room x (0..80), a run length, a selector, the old contents of the
// descriptor, then the text.
#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "basekit/ptrop.h"
#include "basekit/str.h"
#include "fuzz_support.h"

namespace {

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const int n = std::vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  std::string out(static_cast<std::size_t>(n), '\0');
  va_start(ap, fmt);
  std::vsnprintf(out.data(), out.size() + 1, fmt, ap);
  va_end(ap);
  return out;
}

std::string errline(const char* fmt, int err) { return format(fmt, std::strerror(err)); }

std::string bytes_of(const t_1Dc* d) { return std::string(d->da, d->x); }

void expect_log(const char* what, long mark, const std::string& want) {
  const std::string got = bkfuzz::LogSince(mark);
  if (got != want)
    bkfuzz::Fail(__FILE__, __LINE__, what, "log\n  got:  " + got + "\n  want: " + want);
}

}  // namespace

BKFUZZ_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  bkfuzz::BeginInput();
  bkfuzz::Input in(data, size);
  const uint64_t x = in.u8() % 81;
  const uint64_t run = in.u8() % 96;
  const uint8_t sel = in.u8();
  const std::string old = in.bytes(x);
  const std::string rest = in.rest();

  t_1Dc* d = create_1D_c(x);
  BKFUZZ_CHECK(d != nullptr && d->da != nullptr && d->x == x, "create_1D_c");
  std::memcpy(d->da, old.data(), old.size());  // shorter input: zeros stay
  const std::string before = bytes_of(d);

  // The text in a block of exactly its size with its terminator.
  char* S = static_cast<char*>(std::malloc(rest.size() + 1));
  BKFUZZ_CHECK(S != nullptr, "malloc");
  std::memcpy(S, rest.data(), rest.size());
  S[rest.size()] = '\0';
  const std::string text(S);

  if (sel % 2 == 0) {
    // strda_replace: fits when the length is below x.
    const long mark = bkfuzz::LogMark();
    strda_replace(d, S);
    const std::string after = bytes_of(d);
    if (text.size() < x) {
      std::string want = before;
      want.replace(0, text.size() + 1, text + std::string(1, '\0'));
      BKFUZZ_CHECK(after == want, "strda_replace of a text that fits");
      expect_log("strda_replace, fits", mark, "");
    } else {
      BKFUZZ_CHECK(after == before, "strda_replace changed a descriptor it refused");
      expect_log("strda_replace, refused", mark,
                 format("str::strda_replace -> you want to copy \"%s\" which its length is %" PRIu64
                        " but destination's max length is %" PRIu64 "\n",
                        text.c_str(), static_cast<uint64_t>(text.size()), x));
    }
  } else {
    // strda_replace_tab: exactly `run` bytes of S, zeros among them; S holds
    // exactly that many bytes.
    const uint64_t n = run <= rest.size() ? run : rest.size();
    char* R = static_cast<char*>(std::malloc(n == 0 ? 1 : n));
    BKFUZZ_CHECK(R != nullptr, "malloc");
    std::memcpy(R, rest.data(), n);
    const long mark = bkfuzz::LogMark();
    strda_replace_tab(d, R, n);
    const std::string after = bytes_of(d);
    if (n < x) {
      std::string want = before;
      want.replace(0, n + 1, rest.substr(0, n) + std::string(1, '\0'));
      BKFUZZ_CHECK(after == want, "strda_replace_tab of a run that fits");
      expect_log("strda_replace_tab, fits", mark, "");
    } else {
      BKFUZZ_CHECK(after == before, "strda_replace_tab changed a descriptor it refused");
      const std::string shown(rest.substr(0, n).c_str());
      expect_log(
          "strda_replace_tab, refused", mark,
          format("str::strda_replace_tab -> you want to copy \"%s\" which its length is %" PRIu64
                 " but destination's max length is %" PRIu64 "\n",
                 shown.c_str(), n, x));
    }
    std::free(R);
  }

  // Null arguments: their lines, nothing else.
  if (sel % 7 == 3) {
    const std::string keep = bytes_of(d);
    long mark = bkfuzz::LogMark();
    errno = EDOM;
    strda_replace(nullptr, S);
    strda_replace(d, nullptr);
    expect_log(
        "strda_replace(null)", mark,
        errline("str::strda_replace -> %s", EDOM) + errline("str::strda_replace -> %s", EDOM));
    mark = bkfuzz::LogMark();
    errno = EDOM;
    strda_replace_tab(nullptr, S, 1);
    strda_replace_tab(d, nullptr, 0);
    expect_log("strda_replace_tab(null)", mark,
               errline("str :: str_replace_tab :: %s", EDOM) +
                   errline("str :: str_replace_tab :: %s", EDOM));
    BKFUZZ_CHECK(bytes_of(d) == keep, "a null argument changed the descriptor");
  }

  // Copies: exact room, exact text; characters after a terminator ignored.
  t_1Dc* c = strda_copy(S);
  BKFUZZ_CHECK(c != nullptr && c->x == text.size() + 1 &&
                   std::memcmp(c->da, text.c_str(), text.size() + 1) == 0,
               "strda_copy");
  if (x > 0) {
    d->da[x - 1] = '\0';  // strda_concat reads its operands as texts
    const std::string first(d->da);
    t_1Dc* cat = strda_concat(d, c);
    const std::string want = first + text;
    BKFUZZ_CHECK(cat != nullptr && cat->x == want.size() + 1 &&
                     std::memcmp(cat->da, want.c_str(), want.size() + 1) == 0,
                 "strda_concat");
    destroy_1D_c(cat);
  }
  destroy_1D_c(c);
  destroy_1D_c(d);
  std::free(S);
  return 0;
}
