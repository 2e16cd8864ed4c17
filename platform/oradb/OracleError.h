#pragma once

#include "Exception.h"

// Every failure of the database layer: the text is the database's own error message.
class EOracleError : public Exception {
public:
    using Exception::Exception;
};
