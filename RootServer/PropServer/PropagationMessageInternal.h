#pragma once
// The parts of PropagationMessage that only its own file and its tests use; not for
// other production code.

#include "RootServer/PropServer/PropagationMessage.h"

// The type of a request field's value, compared without regard to case;
// None for any other value.
PropagationMessageType LookUpPropagationMessageType(ConstData value);
