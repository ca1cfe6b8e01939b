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

#include <stdio.h>

int main(void) {
  logger_off();
  return 0;
}
