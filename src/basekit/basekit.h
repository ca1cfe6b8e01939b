/* basekit/basekit.h: every unit of the library in one include. */
#ifndef BASEKIT_BASEKIT_H_
#define BASEKIT_BASEKIT_H_

#include "basekit/crypt.h"
#include "basekit/dictionnary.h"
#include "basekit/file.h"
#include "basekit/io.h"
#include "basekit/logger.h"
#include "basekit/ptrop.h"
#include "basekit/str.h"
#include "basekit/tim.h"
#include "basekit/version.h"

#endif /* BASEKIT_BASEKIT_H_ */
