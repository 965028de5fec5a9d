#pragma once
// The parts of PropagationRequests that only its own file and its tests use; not for
// other production code.

#include "AdminTool/PropagationClient/PropagationRequests.h"

PropagationReply ParsePropagationReply(std::string text);
