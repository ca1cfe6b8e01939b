/* basekit/tim.h */
#ifndef BASEKIT_TIM_H_
#define BASEKIT_TIM_H_

#include <stdint.h>

#include "basekit/export.h"

BASEKIT_BEGIN_DECLS

BASEKIT_END_DECLS

#endif /* BASEKIT_TIM_H_ */
