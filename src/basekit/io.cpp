#include "basekit/io.h"
