#include "basekit/file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "basekit/internal/diag.h"
#include "basekit/internal/pages.h"
#include "basekit/ptrop.h"
#include "basekit/str.h"

namespace {

// Scratch block of the counting passes, and the least step a buffer grows by.
constexpr std::size_t kBlock = std::size_t{64} * 1024;
// The most asked of one read(2).
constexpr std::size_t kMaxRead = std::size_t{1} << 30;
// Unused room worth giving back at the end of a read.
constexpr std::size_t kSlack = 4096;

// One read of at most n bytes into p, straight from the stream's descriptor
// (nothing has been read through the stream). 0 at end of file or on a read
// error, which ends a reading as it ends a character-at-a-time one.
std::size_t read_some(FILE* f, char* p, std::size_t n) {
  if (n > kMaxRead) n = kMaxRead;
  for (;;) {
    const ssize_t r = read(fileno(f), p, n);
    if (r >= 0) return static_cast<std::size_t>(r);
    if (errno != EINTR) return 0;
  }
}

// Room to start reading into: a regular file's reported size and one byte, so
// that end of file is seen without growing; one block for anything else. A
// guess only: the reading goes on to end of file whatever the size said.
std::size_t first_room(FILE* f) {
  struct stat st;
  if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0) {
    const uint64_t n = static_cast<uint64_t>(st.st_size) + 1;
    return n > SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(n);
  }
  return kBlock;
}

// Doubled, at least one block; PTRDIFF_MAX, which no allocation gives, when
// the double does not fit.
std::size_t next_room(std::size_t room) {
  constexpr std::size_t kMax = PTRDIFF_MAX;
  if (room < kBlock) return kBlock;
  return room > kMax / 2 ? kMax : room * 2;
}

// Reads f to its end into *buf, of *room bytes (null with room 0 is allowed),
// growing it with realloc whenever it is full. On success *n < *room. When it
// cannot grow, the buffer is released and false returned.
bool gather(FILE* f, char** buf, std::size_t* room, std::size_t* n) {
  std::size_t len = 0;
  basekit::advise_huge_pages(*buf, *room);
  for (;;) {
    if (len == *room) {
      const std::size_t bigger = next_room(*room);
      char* q = static_cast<char*>(std::realloc(*buf, bigger));
      if (q == nullptr) {
        std::free(*buf);
        *buf = nullptr;
        return false;
      }
      *buf = q;
      *room = bigger;
      basekit::advise_huge_pages(q + len, bigger - len);
    }
    const std::size_t r = read_some(f, *buf + len, *room - len);
    if (r == 0) break;
    len += r;
  }
  *n = len;
  return true;
}

// Gives back the unused end of a buffer when it is more than a little; a
// failed shrink keeps the buffer as it was.
char* trim(char* p, std::size_t room, std::size_t need) {
  if (room - need <= kSlack) return p;
  char* q = static_cast<char*>(std::realloc(p, need));
  return q != nullptr ? q : p;
}

// Reads the file at p to its end in blocks, handing each to fn(block, n).
template <typename Fn>
void scan(const char* p, Fn fn) {
  FILE* f = file_open(p, "r");
  if (f == nullptr) return;
  char block[kBlock];
  for (;;) {
    const std::size_t r = read_some(f, block, sizeof block);
    if (r == 0) break;
    fn(block, r);
  }
  file_close(f);
}

}  // namespace

extern "C" FILE* file_open(const char* p, const char* r) {
  FILE* f = p != nullptr && r != nullptr ? std::fopen(p, r) : nullptr;
  if (f == nullptr) basekit::log_errno("file::file_open -> %s\n");
  return f;
}

extern "C" void file_close(FILE* f) {
  if (f == nullptr || std::fclose(f) != 0) basekit::log_errno("file::file_close -> %s\n");
}

extern "C" uint64_t file_count_line(const char* p) {
  uint64_t lines = 0;
  scan(p, [&lines](const char* b, std::size_t n) {
    const char* end = b + n;
    while ((b = static_cast<const char*>(std::memchr(b, '\n', end - b))) != nullptr) {
      ++lines;
      if (++b == end) break;
    }
  });
  return lines;
}

extern "C" uint64_t file_length(const char* p) {
  uint64_t length = 0;
  scan(p, [&length](const char*, std::size_t n) { length += n; });
  return length;
}

extern "C" char* file_to_string_1(const char* p) {
  const uint64_t n = file_length(p);
  char* s = allocate_1D_c(static_cast<long double>(n) + 1);  // exact for every n
  if (s == nullptr) return nullptr;
  FILE* f = file_open(p, "r");
  if (f == nullptr) return s;
  basekit::advise_huge_pages(s, n);
  // Only the n counted characters are read: the buffer ends there.
  uint64_t len = 0;
  while (len < n) {
    const std::size_t r = read_some(f, s + len, n - len);
    if (r == 0) break;
    len += r;
  }
  file_close(f);
  return s;
}

extern "C" char* file_to_string_2(const char* p) {
  FILE* f = file_open(p, "r");
  if (f == nullptr) {
    basekit::log_errno("file::file_to_string_2 -> %s\n");
    return nullptr;
  }
  std::size_t room = first_room(f);
  char* s = static_cast<char*>(std::malloc(room));
  std::size_t n = 0;
  if (s == nullptr || !gather(f, &s, &room, &n)) {
    basekit::log_errno("file::file_to_string_2 -> %s\n");
    file_close(f);
    return nullptr;
  }
  file_close(f);
  s[n] = '\0';
  return trim(s, room, n + 1);
}

extern "C" char* file_to_string_3(const char* p, uint64_t* l) {
  FILE* f = file_open(p, "r");
  if (l != nullptr) *l = 0;
  std::size_t room = f != nullptr ? first_room(f) : 1;
  char* s = allocate_1D_c(static_cast<long double>(room));
  if (f == nullptr) return s;
  const bool had_first = s != nullptr;
  if (!had_first) room = 0;
  std::size_t n = 0;
  const bool whole = gather(f, &s, &room, &n);
  file_close(f);
  if (!whole) return nullptr;
  if (n == 0 && !had_first) {  // nothing was read into the buffer grown from none
    std::free(s);
    return nullptr;
  }
  if (l != nullptr) *l = n;
  return trim(s, room, n == 0 ? 1 : n);  // an empty read leaves the zero of the first buffer
}

extern "C" uint64_t file_count_occurrence(const char* p, char c) {
  char* s = file_to_string_2(p);
  if (s == nullptr) return 0;
  const uint64_t k = str_count_occurrence(s, c);
  deallocate_1D_c(s);
  return k;
}

extern "C" t_file* file_create(const char* s) {
  t_file* r = s != nullptr ? static_cast<t_file*>(std::malloc(sizeof *r)) : nullptr;
  if (r == nullptr) {
    basekit::log_errno("file::file_create -> %s\n");
    return nullptr;
  }
  r->p = str_copy(s);
  if (r->p == nullptr) {
    std::free(r);
    return nullptr;
  }
  r->s = file_to_string_2(s);
  if (r->s == nullptr) {
    deallocate_1D_c(r->p);
    std::free(r);
    return nullptr;
  }
  r->l = file_length(s);
  r->f = nullptr;
  return r;
}

extern "C" void file_destroy(t_file* f) {
  if (f == nullptr) {
    basekit::log_errno("file::file_destroy -> %s\n");
    return;
  }
  if (f->p != nullptr) deallocate_1D_c(f->p);
  if (f->s != nullptr) deallocate_1D_c(f->s);
  std::free(f);
}
