// Support shared by the fuzz targets: the diagnostic log in a scratch
// directory and standard output in a file (over the scratch library of the
// test support), a reader that cuts an input into fields, and the check that
// stops a run with a message.
#ifndef BASEKIT_FUZZ_FUZZ_SUPPORT_H_
#define BASEKIT_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace bkfuzz {

// Moves the process into a fresh temporary directory and opens the log there,
// so that the lines the library writes go to a file that is removed at exit.
// Called once, from LLVMFuzzerInitialize; paths given on the command line
// must be absolute, since the working directory changes.
void Init();

// Called at the start of every input: starts the log afresh once it grows
// large, so a long run does not fill the disk.
void BeginInput();

// The directory Init made (ends without a slash).
const std::string& ScratchDir();

// What the log received after a mark; the mark is the log's size when it was
// taken.
long LogMark();
std::string LogSince(long mark);

// Standard output goes to a file in the scratch directory from the first
// call on; StdoutBegin() empties it, StdoutEnd() returns what was written
// since, every byte.
void StdoutBegin();
std::string StdoutEnd();

// Writes `bytes` to `path`, replacing it; stops the run if that fails.
void WriteFile(const char* path, const uint8_t* data, std::size_t size);

[[noreturn]] void Fail(const char* file, int line, const char* what, const std::string& detail);

// Cuts an input into fields, front to back; past the end every field is 0 and
// every run of bytes is empty.
class Input {
 public:
  Input(const uint8_t* data, std::size_t size) : p_(data), n_(size) {}
  std::size_t left() const { return n_; }
  uint8_t u8() {
    if (n_ == 0) return 0;
    --n_;
    return *p_++;
  }
  uint64_t u64() {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | u8();
    return v;
  }
  // A value in [0, bound], drawn from as few bytes as it needs.
  uint64_t upto(uint64_t bound) {
    uint64_t v = 0;
    for (uint64_t range = bound; range != 0; range >>= 8) v = v << 8 | u8();
    return bound == UINT64_MAX ? v : v % (bound + 1);
  }
  // The next `count` bytes (fewer at the end).
  std::string bytes(std::size_t count) {
    if (count > n_) count = n_;
    std::string out(reinterpret_cast<const char*>(p_), count);
    p_ += count;
    n_ -= count;
    return out;
  }
  std::string rest() { return bytes(n_); }

 private:
  const uint8_t* p_;
  std::size_t n_;
};

}  // namespace bkfuzz

#define BKFUZZ_CHECK(cond, detail)                                    \
  do {                                                                \
    if (!(cond)) ::bkfuzz::Fail(__FILE__, __LINE__, #cond, (detail)); \
  } while (0)

// Every target starts its log this way.
#define BKFUZZ_INITIALIZE()                            \
  extern "C" int LLVMFuzzerInitialize(int*, char***) { \
    ::bkfuzz::Init();                                  \
    return 0;                                          \
  }

#endif  // BASEKIT_FUZZ_FUZZ_SUPPORT_H_
