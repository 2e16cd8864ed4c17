#include "OracleSession.h"
