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
#include "basekit/internal/pages.h"
#include "basekit/ptrop.h"
#include "basekit/str.h"

namespace {

// The block that the counting routines read into on the stack; a file that
// fills it is read on into a heap block of kScan bytes (one of its own size
// when fstat says it is smaller).
constexpr std::size_t kSmall = 4096;
constexpr std::size_t kScan = std::size_t{256} * 1024;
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

// An open file and what fstat says of it. A "sized" file is a regular file
// whose size fstat vouches for: one that is not a multiple of the page size
// (the /proc and /sys files report 0 or one page whatever they hold). Every
// other file is read once, to its end, and nothing is taken from its size.
struct Source {
  int fd = -1;
  bool regular = false;
  bool sized = false;
  uint64_t size = 0;   // st_size of a regular file
  uint64_t block = 0;  // st_blksize of a regular file
};

uint64_t page_size() {
  static const auto page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  return page;
}

// Opens the file as file_open(p, "r") does, with its failure line, but
// without a stream: the readers take the descriptor alone (a stream's
// allocation, lock and list cost a twentieth of a small file's reading).
// Then fstat. False when it cannot be opened.
bool open_source(const char* p, Source* s) {
  s->fd = p != nullptr ? open(p, O_RDONLY | O_CLOEXEC) : -1;
  if (s->fd < 0) {
    basekit::internal::log_errno(kOpen);
    return false;
  }
  struct stat st;
  const int saved = errno;
  if (fstat(s->fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0) {
    s->regular = true;
    s->size = static_cast<uint64_t>(st.st_size);
    s->block = st.st_blksize > 0 ? static_cast<uint64_t>(st.st_blksize) : page_size();
    s->sized = s->size % page_size() != 0;
  }
  errno = saved;
  return true;
}

// Closes the descriptor as file_close closes a stream: a failure writes its
// line.
void close_source(const Source& s) {
  if (close(s.fd) != 0) basekit::internal::log_errno(kClose);
}

// One read of at most n bytes, retried when a signal interrupts it: the
// bytes read, 0 at end of file, -1 on a read error (errno tells which).
ssize_t read_some(int fd, char* p, std::size_t n) {
  if (n > kMaxRead) n = kMaxRead;
  const int saved = errno;
  for (;;) {
    const ssize_t r = read(fd, p, n);
    if (r >= 0) {
      errno = saved;
      return r;
    }
    if (errno != EINTR) return -1;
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
// block to fn(block, n). False on a read error (errno tells which). Small
// files are read on the stack; a larger one into a heap block, or, when that
// cannot be had, on the stack all the same. A regular file read up to its
// size needs no heap block to see its end.
template <typename Fn>
bool scan(const Source& s, uint64_t start, Fn fn) {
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
      const std::size_t want = s.sized && s.size - start < kScan ? s.size - start + 1 : kScan;
      const int saved = errno;
      big = static_cast<char*>(std::malloc(want + kAlign));
      errno = saved;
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
    fn(static_cast<const char*>(buf), k);
    if (at_reported_end(s, total, k, room)) break;
    if (buf == small && k == room && !tried && !(s.regular && total >= s.size)) grow = true;
  }
  const int saved = errno;
  std::free(big);
  errno = saved;
  return ok;
}

// Room to start reading into: a regular file's reported size and one byte,
// so that its end is seen without growing; one first block when the size
// tells nothing (0, or not a regular file). Only a start: the reading goes
// on to the end of the file whatever the size said.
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

enum class Gathered { kWhole, kNoRoom, kReadError };

// Reads the source to its end into *buf, of *room bytes (null with room 0 is
// allowed), growing it with realloc whenever it is full; on success *n <
// *room. Otherwise the buffer is released (*buf null) and errno tells why.
// The page hint always covers the whole block, so that a block that malloc
// mapped stays one mapping, which realloc moves without copying.
Gathered gather(const Source& s, char** buf, std::size_t* room, std::size_t* n) {
  std::size_t len = 0;
  basekit::internal::advise_huge_pages(*buf, *room);
  for (;;) {
    if (len == *room) {
      const std::size_t bigger = next_room(*room);
      char* q = static_cast<char*>(std::realloc(*buf, bigger));
      if (q == nullptr) {
        const int saved = errno;
        std::free(*buf);
        *buf = nullptr;
        errno = saved;
        return Gathered::kNoRoom;
      }
      *buf = q;
      *room = bigger;
      basekit::internal::advise_huge_pages(q, bigger);
    }
    const std::size_t asked = *room - len;
    const ssize_t r = read_some(s.fd, *buf + len, asked);
    if (r < 0) {
      const int saved = errno;
      std::free(*buf);
      *buf = nullptr;
      errno = saved;
      return Gathered::kReadError;
    }
    if (r == 0) break;
    len += static_cast<std::size_t>(r);
    if (at_reported_end(s, len, static_cast<std::size_t>(r), asked)) break;
  }
  *n = len;
  return Gathered::kWhole;
}

// Gives back the unused end of a buffer when it is more than a little; a
// failed shrink keeps the buffer as it was.
char* trim(char* p, std::size_t room, std::size_t need) {
  if (room - need <= kSlack) return p;
  const int saved = errno;
  char* q = static_cast<char*>(std::realloc(p, need));
  errno = saved;
  return q != nullptr ? q : p;
}

// Writes the line of a failed reading (errno at the failure), then closes.
void fail_and_close(const Source& s, const char* line) {
  basekit::internal::log_errno(line);
  close_source(s);
}

// The content of the file at p, terminated, as file_to_string_2 reads it;
// *n its length, *sized whether it was a sized file. Null after the line
// when the file cannot be opened, read or held.
char* read_whole(const char* p, std::size_t* n, bool* sized) {
  Source src;
  if (!open_source(p, &src)) {
    basekit::internal::log_errno(kToString2);
    return nullptr;
  }
  std::size_t room = first_room(src);
  char* s = static_cast<char*>(std::malloc(room));
  if (s == nullptr || gather(src, &s, &room, n) != Gathered::kWhole) {
    fail_and_close(src, kToString2);
    return nullptr;
  }
  close_source(src);
  *sized = src.sized;
  s[*n] = '\0';
  return trim(s, room, *n + 1);
}

}  // namespace

extern "C" FILE* file_open(const char* p, const char* r) {
  FILE* f = p != nullptr && r != nullptr ? std::fopen(p, r) : nullptr;
  if (f == nullptr) basekit::internal::log_errno(kOpen);
  return f;
}

extern "C" void file_close(FILE* f) {
  if (f == nullptr || std::fclose(f) != 0) basekit::internal::log_errno(kClose);
}

extern "C" uint64_t file_count_line(const char* p) {
  Source src;
  if (!open_source(p, &src)) return 0;
  uint64_t lines = 0;
  if (!scan(src, 0, [&lines](const char* b, std::size_t n) {
        lines += basekit::internal::count_byte(b, n, '\n', basekit::internal::best_path());
      })) {
    fail_and_close(src, kCountLine);
    return 0;
  }
  close_source(src);
  return lines;
}

extern "C" uint64_t file_length(const char* p) {
  Source src;
  if (!open_source(p, &src)) return 0;
  uint64_t n = 0;
  if (src.sized) {
    n = src.size;
  } else {
    // A regular file whose size may be true is read from its last block on;
    // when that block is shorter than the size said, from the start.
    uint64_t from = 0;
    const int saved = errno;
    if (src.regular && src.size > src.block) {
      const uint64_t last = (src.size - 1) / src.block * src.block;
      if (lseek(src.fd, static_cast<off_t>(last), SEEK_SET) == static_cast<off_t>(last))
        from = last;
    }
    errno = saved;
    const auto add = [&n](const char*, std::size_t k) { n += k; };
    bool ok = scan(src, from, add);
    if (ok && from > 0 && n < src.size - from) {
      if (lseek(src.fd, 0, SEEK_SET) == 0) {
        from = 0;
        n = 0;
        ok = scan(src, 0, add);
      }
      errno = saved;
    }
    if (!ok) {
      fail_and_close(src, kLength);
      return 0;
    }
    n += from;
  }
  close_source(src);
  return n;
}

extern "C" char* file_to_string_1(const char* p) {
  Source src;
  if (!open_source(p, &src)) {
    // The counting pass found nothing; the reading pass opens the file again.
    char* s = allocate_1D_c(1);
    if (s == nullptr) return nullptr;
    Source again;
    if (open_source(p, &again)) close_source(again);
    return s;
  }
  if (src.sized) {
    // The counting pass is fstat's size; only that many characters are read,
    // the rest of the zero-filled buffer is the terminator.
    const uint64_t n = src.size;
    char* s = allocate_1D_c(static_cast<long double>(n) + 1);  // exact for every n
    if (s == nullptr) {
      close_source(src);
      return nullptr;
    }
    basekit::internal::advise_huge_pages(s, n);
    uint64_t len = 0;
    while (len < n) {
      const ssize_t r = read_some(src.fd, s + len, n - len);
      if (r < 0) {
        basekit::internal::log_errno(kToString1);
        deallocate_1D_c(s);
        close_source(src);
        return nullptr;
      }
      if (r == 0) break;
      len += static_cast<uint64_t>(r);
    }
    close_source(src);
    return s;
  }
  // Read once: a second pass would find a drained pipe, or wait for a writer
  // of a FIFO that never comes.
  std::size_t room = first_room(src);
  char* s = allocate_1D_c(static_cast<long double>(room));
  if (s == nullptr) {
    close_source(src);
    return nullptr;
  }
  std::size_t n = 0;
  if (gather(src, &s, &room, &n) != Gathered::kWhole) {
    fail_and_close(src, kToString1);
    return nullptr;
  }
  close_source(src);
  s[n] = '\0';
  return trim(s, room, n + 1);
}

extern "C" char* file_to_string_2(const char* p) {
  std::size_t n = 0;
  bool sized = false;
  return read_whole(p, &n, &sized);
}

extern "C" char* file_to_string_3(const char* p, uint64_t* l) {
  Source src;
  const bool opened = open_source(p, &src);
  if (l != nullptr) *l = 0;
  std::size_t room = opened ? first_room(src) : 1;
  char* s = allocate_1D_c(static_cast<long double>(room));
  if (!opened) return s;
  const bool had_first = s != nullptr;
  if (!had_first) room = 0;
  std::size_t n = 0;
  switch (gather(src, &s, &room, &n)) {
    case Gathered::kWhole:
      break;
    case Gathered::kNoRoom:
      close_source(src);
      return nullptr;
    case Gathered::kReadError:
      fail_and_close(src, kToString3);
      return nullptr;
  }
  close_source(src);
  if (n == 0 && !had_first) {  // nothing was read into the buffer grown from none
    std::free(s);
    return nullptr;
  }
  if (l != nullptr) *l = n;
  return trim(s, room, n == 0 ? 1 : n);  // an empty read leaves the zero of the first buffer
}

extern "C" uint64_t file_count_occurrence(const char* p, char c) {
  Source src;
  if (!open_source(p, &src)) {
    basekit::internal::log_errno(kToString2);
    return 0;
  }
  // Counted as the blocks come; after the first zero character the file is
  // still read to its end, as the whole content would be.
  uint64_t k = 0;
  bool zero = c == '\0';
  const bool ok = scan(src, 0, [&](const char* b, std::size_t n) {
    if (!zero)
      k +=
          basekit::internal::count_byte_before_zero(b, n, c, &zero, basekit::internal::best_path());
  });
  if (!ok) {
    fail_and_close(src, kToString2);
    return 0;
  }
  close_source(src);
  return k;
}

extern "C" t_file* file_create(const char* s) {
  t_file* r = s != nullptr ? static_cast<t_file*>(std::malloc(sizeof *r)) : nullptr;
  if (r == nullptr) {
    basekit::internal::log_errno("file::file_create -> %s\n");
    return nullptr;
  }
  r->p = str_copy(s);
  if (r->p == nullptr) {
    std::free(r);
    return nullptr;
  }
  std::size_t n = 0;
  bool sized = false;
  r->s = read_whole(s, &n, &sized);
  if (r->s == nullptr) {
    deallocate_1D_c(r->p);
    std::free(r);
    return nullptr;
  }
  // A sized file is counted again; any other was read once and its length
  // is that of the content.
  r->l = sized ? file_length(s) : n;
  r->f = nullptr;
  return r;
}

extern "C" void file_destroy(t_file* f) {
  if (f == nullptr) {
    basekit::internal::log_errno("file::file_destroy -> %s\n");
    return;
  }
  if (f->p != nullptr) deallocate_1D_c(f->p);
  if (f->s != nullptr) deallocate_1D_c(f->s);
  std::free(f);
}
