/* bk_count: a whole-process counterpart of wc and cat for scripts/bench.
 *
 *   bk_count [-m] ROUTINE PATH...
 *
 * Runs one file routine on each PATH (/dev/stdin reads a pipe) and prints its
 * result, one line per path: file_count_line, file_length and
 * file_count_occurrence (of '\n') print their count, file_to_string_2 the
 * length of the text; "none" calls nothing and prints 0 (the program alone).
 * With -m, a last line "peak_rss_kib N" gives the peak resident size of the
 * program (VmHWM of /proc/self/status: getrusage would also count the image of
 * the parent that ran it, which the kernel keeps across fork and exec). Exit
 * status 2 on a bad call, 1 when a routine or the peak fails. Built with the
 * benchmark suite, never installed. */
#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include "basekit/file.h"
#include "basekit/ptrop.h"

static int run(const char* routine, const char* path, uint64_t* out) {
  if (strcmp(routine, "none") == 0) {
    *out = 0;
  } else if (strcmp(routine, "file_count_line") == 0) {
    *out = file_count_line(path);
  } else if (strcmp(routine, "file_length") == 0) {
    *out = file_length(path);
  } else if (strcmp(routine, "file_count_occurrence") == 0) {
    *out = file_count_occurrence(path, '\n');
  } else if (strcmp(routine, "file_to_string_2") == 0) {
    char* s = file_to_string_2(path);
    if (s == NULL) return 1;
    *out = strlen(s);
    deallocate_1D_c(s);
  } else {
    return 2;
  }
  return 0;
}

int main(int argc, char** argv) {
  int memory = argc > 1 && strcmp(argv[1], "-m") == 0;
  int first = 1 + memory;
  if (argc < first + 2) {
    fprintf(stderr, "usage: bk_count [-m] ROUTINE PATH...\n");
    return 2;
  }
  for (int i = first + 1; i < argc; ++i) {
    uint64_t n = 0;
    int rc = run(argv[first], argv[i], &n);
    if (rc == 2) fprintf(stderr, "bk_count: unknown routine %s\n", argv[first]);
    if (rc != 0) return rc;
    printf("%" PRIu64 "\n", n);
  }
  if (memory) {
    long kib = -1;
    char line[256];
    FILE* f = fopen("/proc/self/status", "r");
    while (f != NULL && kib < 0 && fgets(line, sizeof line, f) != NULL)
      if (sscanf(line, "VmHWM: %ld kB", &kib) != 1) kib = -1;
    if (f != NULL) fclose(f);
    if (kib < 0) return 1;
    printf("peak_rss_kib %ld\n", kib);
  }
  return 0;
}
