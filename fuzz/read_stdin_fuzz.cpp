// read_stdin on fuzzed input and capacities, against a model of a line read
// from a stream with a buffer of known size: the result, the count, every
// byte of the caller's buffer (which holds exactly the room the read may
// use), and what the next call reads after the rest of a cut line and then
// the rest of the stream's buffer were discarded. Capacities include 0, 1,
// and values past INT_MAX.
//
// Input: the stream buffer's size, then per call a capacity code (a zero
// ends the calls), then the bytes standard input holds.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "basekit/io.h"
#include "fuzz_support.h"

namespace {

// A stream over `data` whose reads fill a buffer of `size` bytes.
class Model {
 public:
  Model(const std::string& data, std::size_t size) : d_(data), size_(size) {}

  int get() {
    if (pos_ == end_) {
      if (eof_) return EOF;
      const std::size_t n = d_.size() - pos_ < size_ ? d_.size() - pos_ : size_;
      if (n == 0) {
        eof_ = true;
        return EOF;
      }
      end_ = pos_ + n;
    }
    return static_cast<unsigned char>(d_[pos_++]);
  }

  // fgets: false when nothing could be read.
  bool line(uint64_t capacity, std::string* out) {
    out->clear();
    if (capacity == 1) return true;
    while (out->size() + 1 < capacity) {
      const int c = get();
      if (c == EOF) break;
      out->push_back(static_cast<char>(c));
      if (c == '\n') break;
    }
    return !out->empty();
  }

  // Drops the rest of a line that `line` cut short, up to and including its
  // newline.
  void drop_line() {
    int c;
    while ((c = get()) != EOF && c != '\n') {
    }
  }

  // Discards what the buffer still holds.
  void purge() { pos_ = end_; }
  std::size_t unread() const { return d_.size() - pos_; }

 private:
  const std::string& d_;
  std::size_t size_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
};

uint64_t capacity_of(uint8_t code, bkfuzz::Input& in) {
  switch (code) {
    case 0xf0:
      return 0;
    case 0xf1:
      return 1;
    case 0xf2:
      return INT_MAX;
    case 0xf3:
      return uint64_t{INT_MAX} + 1;
    case 0xf4:
      return UINT64_MAX;
    case 0xf5:
      return (uint64_t{1} << 32) + 5;  // past INT_MAX, small when cut to 32 bits
    case 0xf6:
      return in.upto(5000);
    default:
      return code % 48;
  }
}

alignas(16) char stream_buffer[4096];

}  // namespace

BKFUZZ_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  bkfuzz::BeginInput();
  bkfuzz::Input in(data, size);
  const uint8_t b = in.u8();
  const std::size_t stream_size = b == 0xff ? sizeof stream_buffer : 1 + b % 64;
  std::vector<uint8_t> codes;
  std::vector<uint64_t> caps;
  for (int i = 0; i < 12; ++i) {
    const uint8_t code = in.u8();
    if (code == 0) break;
    codes.push_back(code);
    caps.push_back(capacity_of(code, in));
  }
  const std::string input = in.rest();

  bkfuzz::WriteFile("stdin.txt", reinterpret_cast<const uint8_t*>(input.data()), input.size());
  if (std::freopen("stdin.txt", "r", stdin) == nullptr ||
      std::setvbuf(stdin, stream_buffer, _IOFBF, stream_size) != 0)
    bkfuzz::Fail(__FILE__, __LINE__, "stdin", std::strerror(errno));

  Model model(input, stream_size);
  for (std::size_t i = 0; i < caps.size(); ++i) {
    const uint64_t cap = caps[i];
    const std::string what = "call " + std::to_string(i) + ", capacity " + std::to_string(cap);
    if (codes[i] == 0xf7) {  // no buffer: -1, nothing read, the count untouched
      uint64_t length = 77;
      BKFUZZ_CHECK(read_stdin(nullptr, &length) == -1 && length == 77, what + ": null buffer");
      continue;
    }
    // The room the read may use: the capacity, or all that is left and a
    // terminator when that is less.
    const uint64_t left = model.unread() + 1;
    const std::size_t room = static_cast<std::size_t>(cap == 0 ? 1 : (cap < left ? cap : left));
    std::vector<char> buffer(room, '\x5a');
    std::vector<char> want = buffer;
    uint64_t length = cap;
    const int got = read_stdin(buffer.data(), &length);

    std::string line;
    int want_result;
    uint64_t want_length = cap;
    if (cap == 0) {
      want_result = 0;
    } else if (!model.line(cap > INT_MAX ? INT_MAX : cap, &line)) {
      want_result = 0;
    } else {
      want_result = 1;
      if (!line.empty() && line.size() + 1 == (cap > INT_MAX ? INT_MAX : cap) &&
          line.back() != '\n')
        model.drop_line();
      std::memcpy(want.data(), line.data(), line.size());
      want[line.size()] = '\0';
      want_length = std::strlen(want.data());
      if (want_length > 0 && want[want_length - 1] == '\n') want[want_length - 1] = '\0';
      model.purge();
    }
    BKFUZZ_CHECK(got == want_result, what + ": result " + std::to_string(got));
    BKFUZZ_CHECK(length == want_length, what + ": count " + std::to_string(length) + " want " +
                                            std::to_string(want_length));
    BKFUZZ_CHECK(buffer == want, what + ": buffer");
  }
  return 0;
}
