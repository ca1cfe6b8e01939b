/* Includes every public header as C11 and calls into each unit. */
#include <basekit/basekit.h>
#include <basekit/crypt.h>
#include <basekit/dictionnary.h>
#include <basekit/file.h>
#include <basekit/io.h>
#include <basekit/logger.h>
#include <basekit/ptrop.h>
#include <basekit/str.h>
#include <basekit/tim.h>
#include <basekit/version.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>

/* Counts the failures handed to it. */
static void count_failure(const t_failure* f, void* ctx) {
  /* The logger passes back as ctx the address registered with the handler, here that of the int
     seen in main. A failure that carries no line is not counted. */
  if (f->line != NULL) ++*(int*)ctx;
}

int main(void) {
  /* The macro is fixed by the headers compiled here and the call answers from the linked library,
     so a mismatch between the two ends the program with 1. */
  if (strcmp(basekit_version(), BASEKIT_VERSION_STRING) != 0) return 1;
  {
    t_time* t = time_create_structure();
    time_format(90.0, t);
    /* 90 splits into 1 minute and 30 seconds, and 60 * 1 + 30 gives exactly 90.0 back. The answer
       is stored before the record is released. */
    const int ok = time_second(t) == 90.0;
    time_destroy_structure(t);
    if (!ok) return 1;
  }
  logger_off();
  {
    char* s = str_concat_const("ab", "c");
    t_dictionnary* d = dictionnary_create();
    /* The 17 is the sixteen hexadecimal digits and their terminating zero. */
    int ok = s != NULL && str_length(s) == 3 && d != NULL && d->hexa->x == 17;
    if (s != NULL) deallocate_1D_c(s);
    if (d != NULL) dictionnary_destroy(d);
    if (!ok) return 1;
  }
  {
    double* d = allocate_1D_d(1);
    t_3Dld* s = create_3D_ld(1, 2, 3);
    int ok = d != NULL && d[0] == 0.0 && s != NULL && s->da != NULL && s->z == 3;
    deallocate_1D_d(d);
    destroy_3D_ld(s);
    if (!ok) return 1;
  }
  {
    uint64_t l = 0;
    t_bit* b = dec_to_bin(-150, &l);
    t_binw* w = dec_to_binw(bin_to_dec(b, l));
    int ok = w != NULL && w->l == (uint64_t)BIT && bin_to_dec(w->v, w->l) == -150;
    bit_destroy(b);
    binw_destroy(w);
    if (!ok) return 1;
  }
  {
    uint64_t n = 8;
    t_file* f = file_create("/proc/self/cmdline");
    /* A path that cannot be opened has length 0, and a refused read must leave n at 8. */
    int ok = f != NULL && f->f == NULL && f->l > 0 && file_length("/nonexistent/x") == 0 &&
             read_stdin(NULL, &n) == -1 && n == 8;
    if (f != NULL) file_destroy(f);
    if (!ok) return 1;
  }
  {
    /* The handler and the thread's last failure, from C. */
    int seen = 0;
    const t_failure* f;
    int ok;
    logger_set_handler(count_failure, &seen);
    logger_clear_failure();
    ok = file_count_line("/nonexistent/x") == 0;
    f = logger_last_failure();
    ok = ok && seen == 1 && f != NULL && f->error == ENOENT && f->subject != NULL &&
         strcmp(f->subject, "/nonexistent/x") == 0 && logger_get_handler(NULL) == count_failure;
    /* The handler holds the address of seen, which ends with this block, so it is removed before
       any return. */
    logger_set_handler(NULL, NULL);
    if (!ok) return 1;
  }
  return 0;
}
