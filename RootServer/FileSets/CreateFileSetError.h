#pragma once
// The one failure of making file sets and diff sites: a message text that
// the propagation server hands on to its client as it stands.

#include "Sharewell/Base/Exceptions.h"

class CreateFileSetError : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};
