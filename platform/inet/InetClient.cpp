#include "InetClient.h"
