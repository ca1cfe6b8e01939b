/* inspect: what basekit tells about a text file, in plain C11.
 *
 *   inspect FILE < WORDS
 *
 * Counts the file's lines, characters and '#' characters, reads one word from
 * standard input and says whether the file holds it, and prints the first
 * field between '[' and ']' with the number of its upper-case hexadecimal
 * digits. Exits 0 when everything worked; any failure is also described in
 * ./logger.txt. */
#include <basekit/basekit.h>

#include <inttypes.h>
#include <stdio.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s FILE < WORDS\n", argv[0]);
    return 2;
  }
  const char* path = argv[1];
  logger_on(); /* from here on failures are logged to ./logger.txt */

  /* file: every routine opens, reads and closes the file by itself. */
  printf("lines: %" PRIu64 "\n", file_count_line(path));
  printf("characters: %" PRIu64 "\n", file_length(path));
  printf("hashes: %" PRIu64 "\n", file_count_occurrence(path, '#'));

  /* The whole file as one text; released with deallocate_1D_c. */
  char* text = file_to_string_2(path);
  if (text == NULL) {
    fprintf(stderr, "cannot read %s (see logger.txt)\n", path);
    logger_off();
    return 1;
  }

  /* io: one line of standard input, its newline taken off. */
  char word[64];
  uint64_t n = sizeof word;
  if (read_stdin(word, &n) == 1)
    printf("word \"%s\": %s\n", word, str_search(text, word) ? "found" : "not found");
  else
    printf("word: none\n");

  /* str + dictionnary: the first field between '[' and ']', and how many of
   * its characters belong to the hexadecimal set. */
  int status = 0;
  char* field = str_extract(text, '[', ']');
  t_dictionnary* d = dictionnary_create();
  if (field != NULL && d != NULL) {
    uint64_t hex = 0;
    for (const char* c = field; *c != '\0'; ++c) hex += is_in_list(*c, d->hexa->da);
    printf("field: \"%s\", %" PRIu64 " characters, %" PRIu64 " hexadecimal\n", field,
           str_length(field), hex);
  } else {
    status = 1;
  }

  if (d != NULL) dictionnary_destroy(d);
  if (field != NULL) deallocate_1D_c(field);
  deallocate_1D_c(text);
  logger_off();
  return status;
}
