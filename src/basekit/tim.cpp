#include "basekit/tim.h"
