/* basekit/dictionnary.h */
#ifndef BASEKIT_DICTIONNARY_H_
#define BASEKIT_DICTIONNARY_H_

#include <stdint.h>

#include "basekit/export.h"

BASEKIT_BEGIN_DECLS

BASEKIT_END_DECLS

#endif /* BASEKIT_DICTIONNARY_H_ */
