// Runs the routines that keep no state of their own from several threads at
// once, each thread on its own data: texts and descriptor strings, the
// dictionary, bit arithmetic and words, typed arrays, files read by path, and
// durations; and the failures each thread meets, whose lines all go to one
// log file. No listing is made (standard output is shared). Every result is checked,
// so the run also fails on a wrong answer; ThreadSanitizer fails it on a race.
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "basekit/basekit.h"

namespace {

// Atomic because the checks of several threads may add to it at once.
std::atomic<int> failures{0};

// A failed check is printed and counted, but the function goes on, so code that cannot continue
// needs its own test. The loop form makes the macro one statement, usable under an if without
// braces.
#define CHECK(cond)                                                                 \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                                   \
    }                                                                               \
  } while (0)

void texts(int id) {
  const std::string base = "thread " + std::to_string(id) + " [needle] ab12";
  char* s = str_copy(base.c_str());
  CHECK(s != nullptr && str_length(s) == base.size());
  CHECK(str_search(s, "needle") == 1 && str_search(s, "absent") == 0);
  // The digits of the id and the two of ab12 are counted: thread 3 expects 1 + 2 = 3.
  CHECK(str_count_numeric(s) == std::to_string(id).size() + 2);
  char* t = str_concat_const(s, " tail");
  CHECK(t != nullptr && str_length(t) == base.size() + 5);
  // The text between the brackets comes back without them, in a new string that is released below.
  char* e = str_extract(s, '[', ']');
  CHECK(e != nullptr && std::strcmp(e, "needle") == 0);
  t_1Dc* d = strda_copy(s);
  CHECK(d != nullptr && d->da != nullptr);
  strda_replace(d, "short");
  CHECK(std::strcmp(d->da, "short") == 0);
  // Both operands are the same descriptor, which must survive the call because it is destroyed
  // separately.
  t_1Dc* dd = strda_concat(d, d);
  CHECK(dd != nullptr && dd->da != nullptr);
  destroy_1D_c(dd);
  destroy_1D_c(d);
  deallocate_1D_c(e);
  deallocate_1D_c(t);
  deallocate_1D_c(s);
  t_dictionnary* dict = dictionnary_create();
  CHECK(dict != nullptr && std::strcmp(dict->hexa->da, "ABCDEF0123456789") == 0);
  dictionnary_destroy(dict);
}

void bits(int id, int round) {
  // For id 1 these are -300 and 12345678, whose sum is 12345378; the negative operand exercises
  // the sign bit.
  const int64_t x = -150 * (id + 1), y = 12345678 * id;
  uint64_t l = 0;
  t_bit* b = dec_to_bin(x, &l);
  CHECK(b != nullptr && l == 64 && bin_to_dec(b, l) == x);
  t_bit* c = dec_to_bin(y, &l);
  t_bit* s = bit_add(b, 64, c, 64);
  CHECK(s != nullptr && bin_to_dec(s, 64) == x + y);
  // The large addition, over 3145728 bits, is done once per thread, in its first round.
  if (round == 0) {
    t_bit* big = bit_create(uint64_t{3} << 20);  // large enough for the page hint
    t_bit* sum = bit_add(big, uint64_t{3} << 20, b, 64);
    // Index 63 is the sign bit of b, set because x is negative. Index 64 stays 0, so the shorter
    // operand is widened with zeros, not with its sign.
    CHECK(sum != nullptr && sum[63] == 1 && sum[64] == 0);
    bit_destroy(sum);
    bit_destroy(big);
  }
  bit_destroy(s);
  bit_destroy(c);
  bit_destroy(b);
  t_binw* w = dec_to_binw(x);
  t_binw* n = binw_1_complement(w);
  // The value expected is the negation, 150 for -150, not the plain bit inverse, which would be
  // 149.
  CHECK(n != nullptr && bin_to_dec(n->v, 64) == -x);
  t_binw* z = binw_z_fill(w, 8);
  t_binw* a = binw_add(w, z);
  CHECK(a != nullptr && a->l == 64);
  t_binw* text = str_to_binw("abc", 3);
  // Each character takes 64 bits, so three take 192 and the second one starts at index 64.
  CHECK(text != nullptr && text->l == 192 && bin_to_dec(text->v + 64, 64) == 'b');
  for (t_binw* r : {text, a, z, n, w}) binw_destroy(r);
}

void arrays(int id) {
  // The length differs by thread, from 1000 up, so index 999 exists for each of them.
  double* p = allocate_1D_d(1000 + id);
  CHECK(p != nullptr && p[999] == 0.0);
  deallocate_1D_d(p);
  int*** q = allocate_3D_i(3, 4, 5);
  CHECK(q != nullptr && q[2][3][4] == 0);
  q[1][2][3] = id;
  // Releasing takes the first two dimensions but not the third.
  deallocate_3D_i(q, 3, 4);
  t_2Dld* r = create_2D_ld(7, 9);
  CHECK(r != nullptr && r->da != nullptr && r->x == 7 && r->da[6][8] == 0);
  destroy_2D_ld(r);
  t_1Duc* u = create_1D_uc(64);
  CHECK(u != nullptr && u->da != nullptr);
  destroy_1D_uc(u);
}

void files(int id, const std::string& dir) {
  // The id in the name keeps threads off each other's files; later rounds overwrite the same file.
  const std::string path = dir + "/file" + std::to_string(id) + ".txt";
  std::string content;
  // Each line holds exactly one x and one newline, so both counts below equal the number of lines,
  // 2000 + id.
  for (int i = 0; i < 2000 + id; ++i) content += "line " + std::to_string(i) + " x\n";
  FILE* f = std::fopen(path.c_str(), "w");
  CHECK(f != nullptr);
  if (f == nullptr) return;
  std::fwrite(content.data(), 1, content.size(), f);
  // Closing flushes the buffered text, which the routines below read by path.
  std::fclose(f);
  CHECK(file_count_line(path.c_str()) == 2000u + static_cast<uint64_t>(id));
  CHECK(file_length(path.c_str()) == content.size());
  CHECK(file_count_occurrence(path.c_str(), 'x') == 2000u + static_cast<uint64_t>(id));
  for (char* (*read)(const char*) : {file_to_string_1, file_to_string_2}) {
    char* s = read(path.c_str());
    CHECK(s != nullptr && content == s);
    deallocate_1D_c(s);
  }
  uint64_t l = 0;
  char* s = file_to_string_3(path.c_str(), &l);
  CHECK(s != nullptr && l == content.size());
  deallocate_1D_c(s);
  t_file* rec = file_create(path.c_str());
  CHECK(rec != nullptr && rec->l == content.size());
  // The stream is closed while the record still gives access to it, then the record is released.
  if (rec != nullptr && rec->f != nullptr) file_close(rec->f);
  file_destroy(rec);
}

// Each thread's failures are its own: the last failure a thread sees is the
// one it met, about its own path, whatever the others meet meanwhile.
void own_failures(int id, const std::string& dir) {
  const std::string path = dir + "/missing" + std::to_string(id) + ".txt";
  // Earlier rounds leave a failure behind in this thread, so it is cleared before the check for
  // none.
  logger_clear_failure();
  CHECK(logger_last_failure() == nullptr);
  CHECK(file_count_line(path.c_str()) == 0);
  const t_failure* f = logger_last_failure();
  CHECK(f != nullptr && f->error == ENOENT && f->subject != nullptr && path == f->subject);
  CHECK(f != nullptr &&
        std::string(f->line) == "file::file_open -> " + std::string(std::strerror(ENOENT)));
  // Relies on files having written this thread's file earlier in the same round.
  CHECK(file_length((dir + "/file" + std::to_string(id) + ".txt").c_str()) > 0);
  CHECK(logger_last_failure() == f);  // a success leaves it alone
}

void durations(int id) {
  t_time* a = time_create_structure();
  t_time* b = time_create_structure();
  // Chosen to give id years, 1 day, 1 minute and 1 second, with no months or hours.
  time_format(31536000.0 * id + 86400 + 61, a);
  // Doubles near 7.28e22 lie 2^23 apart, so adding a small id changes nothing and the threads
  // split the same value.
  time_format(7.28e22 + id, b);
  CHECK(*a->yea == id && *a->day == 1 && *a->min == 1 && *a->sec == 1);
  CHECK(*b->mon >= 0 && *b->mon <= 12);
  t_time* s = time_add(a, a);
  t_time* d = time_sub(a, a);
  CHECK(s != nullptr && time_second(s) == 2 * time_second(a));
  CHECK(d != nullptr && time_second(d) == 0);
  for (t_time* t : {d, s, b, a}) time_destroy_structure(t);
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/basekit-tsan-XXXXXX";
  // The call writes the final name into the array, so the copy in dir must come after it. Exit
  // code 2 means the setup failed, 1 that a check did.
  if (mkdtemp(tmpl) == nullptr) return 2;
  const std::string dir = tmpl;
  const std::string log = dir + "/log.txt";
  // Set before the first thread starts, so that they all share this log.
  if (logger_to_path(log.c_str(), 0) != 0) return 2;
  constexpr int kThreads = 6, kRounds = 10;
  std::vector<std::thread> pool;
  for (int id = 0; id < kThreads; ++id)
    pool.emplace_back([id, &dir] {
      // The id is captured by value because the outer loop changes it; dir is shared by reference
      // and outlives the joined threads.
      for (int round = 0; round < kRounds; ++round) {
        texts(id);
        bits(id, round);
        arrays(id);
        files(id, dir);
        own_failures(id, dir);
        durations(id);
      }
    });
  // All threads must have finished before the log is turned off, read and compared.
  for (std::thread& t : pool) t.join();
  logger_off();
  // One whole line for every failure of every thread.
  std::string lines;
  if (FILE* f = std::fopen(log.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) lines.append(buf, n);
    std::fclose(f);
  }
  std::string expected;
  for (int i = 0; i < kThreads * kRounds; ++i)
    expected += "file::file_open -> " + std::string(std::strerror(ENOENT)) + "\n";
  // The 60 lines are identical, so the order of the threads does not matter, while a lost, torn or
  // extra line shows.
  CHECK(lines == expected);
  // The directory must be empty before rmdir can remove it, so the log and the threads' files go
  // first.
  unlink(log.c_str());
  for (int id = 0; id < kThreads; ++id)
    unlink((dir + "/file" + std::to_string(id) + ".txt").c_str());
  rmdir(tmpl);
  if (failures.load() != 0) {
    std::fprintf(stderr, "%d check(s) failed\n", failures.load());
    return 1;
  }
  std::puts("no check failed");
  return 0;
}
