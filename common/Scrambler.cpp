#include "Scrambler.h"
