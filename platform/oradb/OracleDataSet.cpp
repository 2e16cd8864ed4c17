#include "OracleDataSet.h"
