/* basekit/ptrop.h */
#ifndef BASEKIT_PTROP_H_
#define BASEKIT_PTROP_H_

#include <stdint.h>

#include "basekit/export.h"

BASEKIT_BEGIN_DECLS

BASEKIT_END_DECLS

#endif /* BASEKIT_PTROP_H_ */
