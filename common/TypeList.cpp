#include "TypeList.h"
