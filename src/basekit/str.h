/* basekit/str.h */
#ifndef BASEKIT_STR_H_
#define BASEKIT_STR_H_

#include <stdint.h>

#include "basekit/export.h"

BASEKIT_BEGIN_DECLS

BASEKIT_END_DECLS

#endif /* BASEKIT_STR_H_ */
