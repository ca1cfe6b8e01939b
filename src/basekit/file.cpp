#include "basekit/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "basekit/internal/byte_count.h"
#include "basekit/internal/diag.h"
#include "basekit/ptrop.h"
#include "basekit/str.h"

namespace {

using basekit::internal::errno_saver;

// The block that the counting routines read into on the stack; a file that
// fills it is read on into a heap block of kBlocks bytes (one of its own size
// when fstat says it is smaller).
constexpr std::size_t kSmall = 4096;
constexpr std::size_t kBlocks = std::size_t{256} * 1024;
constexpr std::size_t kAlign = 4096;
// The first buffer of a reader that cannot tell the size, and the least step
// a buffer grows by.
constexpr std::size_t kFirst = std::size_t{64} * 1024;
// The most asked of one read(2).
constexpr std::size_t kMaxRead = std::size_t{1} << 30;
// Unused room worth giving back at the end of a read.
constexpr std::size_t kSlack = 4096;

const char kOpen[] = "file::file_open -> %s\n";
const char kClose[] = "file::file_close -> %s\n";
const char kToString1[] = "file::file_to_string_1 -> %s\n";
const char kToString2[] = "file::file_to_string_2 -> %s\n";
const char kToString3[] = "file::file_to_string_3 -> %s\n";
const char kLength[] = "file::file_length -> %s\n";
const char kCountLine[] = "file::file_count_line -> %s\n";
const char kCreate[] = "file::file_create -> %s\n";
const char kDestroy[] = "file::file_destroy -> %s\n";

// Writes one failure line of this unit, with the text of errno, for the file
// at `path` (null when no path is at hand). Every line of the unit passes
// here.
void report(const char* line, const char* path) { basekit::internal::log_errno(line, path); }

// free, keeping errno.
void release(void* p) {
  const errno_saver keep;
  std::free(p);
}

uint64_t page_size() {
  static const auto page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  return page;
}

// A file opened for reading as file_open(p, "r") opens it, with its failure
// line, but without a stream: the readers take the descriptor alone (a
// stream's allocation, lock and list cost a twentieth of a small file's
// reading). It is closed when the Source goes out of scope, as file_close
// closes a stream: a failure writes its line.
//
// A "sized" file is a regular file whose size fstat vouches for: one that is
// not a multiple of the page size (the /proc and /sys files report 0 or one
// page whatever they hold). Every other file is read once, to its end, and
// nothing is taken from its size.
class Source {
 public:
  explicit Source(const char* p) : path(p), fd(p != nullptr ? open(p, O_RDONLY | O_CLOEXEC) : -1) {
    if (fd < 0) {
      report(kOpen, path);
      return;
    }
    struct stat st;
    const errno_saver keep;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0) {
      regular = true;
      size = static_cast<uint64_t>(st.st_size);
      sized = size % page_size() != 0;
    }
  }
  ~Source() {
    if (fd >= 0 && close(fd) != 0) report(kClose, path);
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  bool opened() const { return fd >= 0; }

  const char* const path;
  const int fd;
  bool regular = false;
  bool sized = false;
  uint64_t size = 0;  // st_size of a regular file
};

// One read of at most n bytes, retried when a signal interrupts it: the
// bytes read, 0 at end of file, -1 on a read error (errno tells which).
ssize_t read_some(int fd, char* p, std::size_t n) {
  if (n > kMaxRead) n = kMaxRead;
  errno_saver keep;
  for (;;) {
    const ssize_t r = read(fd, p, n);
    if (r >= 0) return r;
    if (errno != EINTR) {
      keep.release();
      return -1;
    }
  }
}

// Whether a read of r bytes, asked for `asked`, has brought a regular file to
// `total`, its size: a read that stops short exactly there is at the end of
// the file (the /proc and /sys files, which report 0 or one page, stop short
// elsewhere), so no further read is needed to see it.
bool at_reported_end(const Source& s, uint64_t total, std::size_t r, std::size_t asked) {
  return s.regular && s.size > 0 && total == s.size && r < asked;
}

// Reads the source from `start`, where it stands, to its end, handing each
// block to fn(block, n), which returns whether to go on. False on a read
// error (errno tells which) or when fn stops the reading. Small
// files are read on the stack; a larger one into a heap block, or, when that
// cannot be had, on the stack all the same. A regular file read up to its
// size needs no heap block to see its end.
template <typename Fn>
bool for_each_block(const Source& s, uint64_t start, Fn fn) {
  alignas(64) char small[kSmall];
  char* buf = small;
  std::size_t room = sizeof small;
  char* big = nullptr;
  bool grow = s.sized && s.size - start >= sizeof small;
  bool tried = false;  // a heap block is asked for once at most
  uint64_t total = start;
  bool ok = true;
  for (;;) {
    if (grow) {
      grow = false;
      tried = true;
      // Page-aligned: the kernel copies into an aligned block markedly faster.
      const std::size_t want = s.sized && s.size - start < kBlocks ? s.size - start + 1 : kBlocks;
      {
        const errno_saver keep;
        big = static_cast<char*>(std::malloc(want + kAlign));
      }
      if (big != nullptr) {
        const auto at = reinterpret_cast<std::uintptr_t>(big);
        buf = big + (kAlign - at % kAlign) % kAlign;
        room = want;
      }
    }
    const ssize_t r = read_some(s.fd, buf, room);
    if (r < 0) {
      ok = false;
      break;
    }
    if (r == 0) break;
    const auto k = static_cast<std::size_t>(r);
    total += k;
    if (!fn(static_cast<const char*>(buf), k)) {
      ok = false;
      break;
    }
    if (at_reported_end(s, total, k, room)) break;
    if (buf == small && k == room && !tried && !(s.regular && total >= s.size)) grow = true;
  }
  release(big);
  return ok;
}

// Room to start reading into: a regular file's reported size and one, so
// that its end is seen without growing; one first block when the size tells
// nothing (0, or not a regular file). Only a start: the reading goes on to
// the end of the file whatever the size said.
std::size_t first_room(const Source& s) {
  if (!s.regular || s.size == 0) return kFirst;
  return s.size >= SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(s.size + 1);
}

// Doubled, at least one block; PTRDIFF_MAX, which no allocation gives, when
// the double does not fit.
std::size_t next_room(std::size_t room) {
  constexpr std::size_t kMax = PTRDIFF_MAX;
  if (room < kFirst) return kFirst;
  return room > kMax / 2 ? kMax : room * 2;
}

// A buffer being read into: p of `room` bytes (null with room 0 before it has
// any), `len` of them read. A growing buffer is reallocated to twice its room
// when full; a fixed one stays as it is and takes one byte less than its room.
struct Buffer {
  char* p = nullptr;
  std::size_t room = 0;
  bool fixed = false;
  std::size_t len = 0;
};

// How a reading ends: `terminated` when a zero follows the content;
// `read_failed`, the line of a read that fails; `no_room`, that of a buffer
// that cannot grow (null for none).
struct Ending {
  bool terminated;
  const char* read_failed;
  const char* no_room;
};

// Reads the source to its end into b, then writes the terminator when the
// ending asks for one and gives back the unused room when it is more than a
// little (a failed shrink keeps the buffer as it was). What is kept is the
// content and its terminator, or, for an empty unterminated reading, the
// first byte of a first buffer; a buffer grown from none that nothing was
// read into is released (p null). On failure: the ending's line, the buffer
// released (p null), false.
bool read_into(const Source& s, Buffer& b, const Ending& e) {
  const bool had_first = b.p != nullptr;
  bool no_room = false;
  const auto grow = [&b, &no_room] {
    const std::size_t bigger = next_room(b.room);
    char* q = static_cast<char*>(std::realloc(b.p, bigger));
    no_room = q == nullptr;
    if (q == nullptr) return false;
    b.p = q;
    b.room = bigger;
    return true;
  };
  bool read = true;
  if (s.regular && s.size > 0) {
    // A file of known size is read straight into its buffer. No huge-page
    // hint: it saves much on repeated calls, but a first call whose huge
    // pages come cold (after a pause, on a virtual machine) takes several
    // times as long as without it.
    for (;;) {
      const std::size_t end = b.fixed ? b.room - 1 : b.room;
      if (b.len == end) {
        if (b.fixed || !grow()) break;
        continue;
      }
      const std::size_t asked = end - b.len;
      const ssize_t r = read_some(s.fd, b.p + b.len, asked);
      read = r >= 0;
      if (r <= 0) break;
      b.len += static_cast<std::size_t>(r);
      if (at_reported_end(s, b.len, static_cast<std::size_t>(r), asked)) break;
    }
  } else {
    // Any other source is read in blocks that are copied in: the pages of the
    // growing buffer are then first touched outside the reads (a pipe's
    // writer waits while a read into fresh pages faults them in).
    read = for_each_block(s, 0, [&b, &grow](const char* p, std::size_t n) {
      while (b.room - b.len <= n)
        if (!grow()) return false;
      std::memcpy(b.p + b.len, p, n);
      b.len += n;
      return true;
    });
  }
  if (no_room || !read) {
    release(b.p);
    b.p = nullptr;
    const char* line = no_room ? e.no_room : e.read_failed;
    if (line != nullptr) report(line, s.path);
    return false;
  }
  if (e.terminated) b.p[b.len] = '\0';
  std::size_t keep = b.len + (e.terminated ? 1 : 0);
  if (keep == 0 && had_first) keep = 1;
  if (keep == 0) {
    release(b.p);
    b.p = nullptr;
  } else if (b.room - keep > kSlack) {
    const errno_saver unchanged;
    char* q = static_cast<char*>(std::realloc(b.p, keep));
    if (q != nullptr) b.p = q;
  }
  return true;
}

// The content of the file at p, terminated, as file_to_string_2 reads it,
// with its length. p null after the line when the file cannot be opened,
// read or held.
Buffer read_whole(const char* p) {
  Source src(p);
  Buffer b;
  if (src.opened()) {
    b.room = first_room(src);
    b.p = static_cast<char*>(std::malloc(b.room));
  }
  if (b.p == nullptr) {
    report(kToString2, p);
    return b;
  }
  read_into(src, b, {true, kToString2, kToString2});
  return b;
}

}  // namespace

extern "C" FILE* file_open(const char* p, const char* r) {
  FILE* f = p != nullptr && r != nullptr ? std::fopen(p, r) : nullptr;
  if (f == nullptr) report(kOpen, p);
  return f;
}

extern "C" void file_close(FILE* f) {
  if (f == nullptr || std::fclose(f) != 0) report(kClose, nullptr);
}

extern "C" uint64_t file_count_line(const char* p) {
  Source src(p);
  if (!src.opened()) return 0;
  uint64_t lines = 0;
  if (!for_each_block(src, 0, [&lines](const char* b, std::size_t n) {
        lines += basekit::internal::count_byte(b, n, '\n', basekit::internal::best_path());
        return true;
      })) {
    report(kCountLine, p);
    return 0;
  }
  return lines;
}

extern "C" uint64_t file_length(const char* p) {
  Source src(p);
  if (!src.opened()) return 0;
  // The size of a regular file is only where to start: the block that holds
  // its reported end is read to the real end, and when it falls short of
  // what the size promised, the file is counted from its start. A file of
  // one block or less is read whole.
  uint64_t from = 0;
  uint64_t n = 0;
  // A seek that fails leaves errno alone; a read that fails sets it.
  const auto seek = [&src](uint64_t at) {
    const errno_saver keep;
    return lseek(src.fd, static_cast<off_t>(at), SEEK_SET) == static_cast<off_t>(at);
  };
  if (src.regular && src.size > kSmall) {
    const uint64_t last = (src.size - 1) / kSmall * kSmall;
    if (seek(last)) from = last;
  }
  const auto add = [&n](const char*, std::size_t k) {
    n += k;
    return true;
  };
  bool ok = for_each_block(src, from, add);
  if (ok && from > 0 && n < src.size - from && seek(0)) {
    from = 0;
    n = 0;
    ok = for_each_block(src, 0, add);
  }
  if (!ok) {
    report(kLength, p);
    return 0;
  }
  return from + n;
}

extern "C" char* file_to_string_1(const char* p) {
  Source src(p);
  if (!src.opened()) {
    // The counting pass found nothing; the reading pass opens the file again.
    char* s = allocate_1D_c(1);
    if (s != nullptr) Source again(p);
    return s;
  }
  // A sized file is counted by fstat: a zero-filled buffer of that size and
  // one, which is never grown. Any other is read once: a second pass would
  // find a drained pipe, or wait for a writer of a FIFO that never comes.
  Buffer b{nullptr, first_room(src), src.sized};
  b.p = allocate_1D_c(static_cast<long double>(b.room));  // exact for every room
  if (b.p != nullptr) read_into(src, b, {true, kToString1, kToString1});
  return b.p;
}

extern "C" char* file_to_string_2(const char* p) { return read_whole(p).p; }

extern "C" char* file_to_string_3(const char* p, uint64_t* l) {
  Source src(p);
  if (l != nullptr) *l = 0;
  Buffer b{nullptr, src.opened() ? first_room(src) : 1};
  b.p = allocate_1D_c(static_cast<long double>(b.room));
  if (!src.opened()) return b.p;
  if (b.p == nullptr) b.room = 0;  // read into a buffer grown from none
  if (read_into(src, b, {false, kToString3, nullptr}) && l != nullptr) *l = b.len;
  return b.p;
}

extern "C" uint64_t file_count_occurrence(const char* p, char c) {
  Source src(p);
  if (!src.opened()) {
    report(kToString2, p);
    return 0;
  }
  // Counted as the blocks come; after the first zero character the file is
  // still read to its end, as the whole content would be.
  uint64_t k = 0;
  bool zero = c == '\0';
  if (!for_each_block(src, 0, [&](const char* b, std::size_t n) {
        if (!zero)
          k += basekit::internal::count_byte_before_zero(b, n, c, &zero,
                                                         basekit::internal::best_path());
        return true;
      })) {
    report(kToString2, p);
    return 0;
  }
  return k;
}

extern "C" t_file* file_create(const char* s) {
  t_file* r = s != nullptr ? static_cast<t_file*>(std::malloc(sizeof *r)) : nullptr;
  if (r == nullptr) {
    report(kCreate, s);
    return nullptr;
  }
  r->p = str_copy(s);
  const Buffer b = r->p != nullptr ? read_whole(s) : Buffer{};
  if (b.p == nullptr) {
    if (r->p != nullptr) deallocate_1D_c(r->p);
    std::free(r);
    return nullptr;
  }
  // A snapshot: the length is that of the content read.
  r->s = b.p;
  r->l = b.len;
  r->f = nullptr;
  return r;
}

extern "C" void file_destroy(t_file* f) {
  if (f == nullptr) {
    report(kDestroy, nullptr);
    return;
  }
  if (f->p != nullptr) deallocate_1D_c(f->p);
  if (f->s != nullptr) deallocate_1D_c(f->s);
  std::free(f);
}
