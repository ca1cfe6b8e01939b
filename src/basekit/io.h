/* basekit/io.h */
#ifndef BASEKIT_IO_H_
#define BASEKIT_IO_H_

#include <stdint.h>

#include "basekit/export.h"

BASEKIT_BEGIN_DECLS

BASEKIT_END_DECLS

#endif /* BASEKIT_IO_H_ */
