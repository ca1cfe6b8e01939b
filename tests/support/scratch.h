// Scratch space shared by the unit tests, the fuzz replays and the benchmark
// suite: a temporary directory, the diagnostic log opened inside it and read
// back, and standard output sent into a file and read back as bytes. Free of
// any test framework: failures are returned, and each caller reports them its
// own way.
#ifndef BASEKIT_TESTS_SUPPORT_SCRATCH_H_
#define BASEKIT_TESTS_SUPPORT_SCRATCH_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace bkscratch {

// ---- the scratch directory --------------------------------------------------

// Makes a fresh directory <TMPDIR or /tmp>/<prefix>XXXXXX and returns its
// path (without a trailing slash); empty, with errno set, on failure.
std::string MakeDir(const char* prefix);

// Removes a directory and everything inside it; quiet when it is not there.
void RemoveDir(const std::string& dir);

// Reads the file at path from byte `from` to its end into *out (replacing
// it). False when the file cannot be opened or read; *out is then empty.
bool ReadFile(const std::string& path, std::string* out, std::size_t from = 0);

// Writes n bytes to the file at path, replacing it. False on failure.
bool WriteFile(const std::string& path, const void* data, std::size_t n);

// ---- the diagnostic log -----------------------------------------------------

// Opens the diagnostic log (logger_on) inside dir, leaving the working
// directory as it was, and remembers where it is for the calls below. False
// when it could not be opened.
bool OpenLog(const std::string& dir);

// The path of the log OpenLog opened.
const std::string& LogPath();

// The size of the log so far, its pending lines flushed; 0 when there is no
// log file. A mark for LogSince.
long LogMark();

// What the log received after `mark` (empty when it has not grown past it),
// its pending lines flushed. False when the log file cannot be read.
bool LogSince(long mark, std::string* out);

// ---- standard output into a file --------------------------------------------

// While alive, file descriptor 1 and the stdout stream write into a file: the
// one at `path` (created or emptied), or an unnamed temporary file when path
// is empty. The destructor (or Restore) puts the previous descriptor 1 back;
// captures nest.
class StdoutFile {
 public:
  explicit StdoutFile(const std::string& path = std::string());
  ~StdoutFile();
  StdoutFile(const StdoutFile&) = delete;
  StdoutFile& operator=(const StdoutFile&) = delete;

  // False when the file could not be made or descriptor 1 not redirected;
  // nothing was redirected then.
  bool ok() const { return file_fd_ >= 0; }
  // Flushes stdout and returns every byte the file holds (NUL bytes
  // included); false when it cannot be read.
  bool Bytes(std::string* out);
  // Flushes stdout and returns the size of the file; 0 when unknown.
  uint64_t Size();
  // Flushes stdout and empties the file; later output starts at its
  // beginning. False on failure.
  bool Rewind();
  // Flushes stdout and puts the previous descriptor 1 back; the file stays
  // readable. Does nothing the second time.
  void Restore();

 private:
  int saved_fd_ = -1;  // the descriptor 1 to put back
  int file_fd_ = -1;   // the file, open for reading back
};

}  // namespace bkscratch

#endif  // BASEKIT_TESTS_SUPPORT_SCRATCH_H_
