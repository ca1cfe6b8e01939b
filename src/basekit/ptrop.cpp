#include "basekit/ptrop.h"
