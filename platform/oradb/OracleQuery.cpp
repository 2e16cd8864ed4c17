#include "OracleQuery.h"
