#include "UnRar.h"
