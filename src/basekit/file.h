/* basekit/file.h */
#ifndef BASEKIT_FILE_H_
#define BASEKIT_FILE_H_

#include <stdint.h>

#include "basekit/export.h"

BASEKIT_BEGIN_DECLS

BASEKIT_END_DECLS

#endif /* BASEKIT_FILE_H_ */
