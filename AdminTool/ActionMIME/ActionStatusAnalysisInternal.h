#pragma once
// The parts of ActionStatusAnalysis that only its own file and its tests use; not for
// other production code.

#include "AdminTool/ActionMIME/ActionStatusAnalysis.h"

std::string ConstrainedGroupRelevance(const GroupMemberMap& members);
