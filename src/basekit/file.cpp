#include "basekit/file.h"
