#include "basekit/dictionnary.h"
