#include "OracleDialect.h"
