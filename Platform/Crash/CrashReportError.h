#pragma once

#include "Sharewell/Base/Exceptions.h"

// A crash report that could not be written.
class CrashReportError : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};
