/* A program with a function of its own named `logger`. Linked with the static
 * library it must fail to link ("multiple definition"): the library's
 * diagnostic stream has that name, and a link that went through would write
 * the library's lines over this function. */
#include <basekit/crypt.h>

int logger(void) { return 0; }

int main(void) {
  bit_destroy(0); /* writes a diagnostic line */
  return logger();
}
