#pragma once
// The failure of an operation on the daemon manager: a unit file that cannot
// be written or removed, a unit text that cannot be expressed, a control
// program that cannot be started.

#include "Sharewell/Base/Exceptions.h"

class ServiceControlError : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};
