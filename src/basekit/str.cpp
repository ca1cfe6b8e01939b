#include "basekit/str.h"
