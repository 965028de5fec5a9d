#pragma once
// The parts of ActionRelevance that only its own file and its tests use; not for
// other production code.

#include "AdminTool/ActionMIME/ActionRelevance.h"

// Without an identity the text leaves it out (two blanks where it stands).
std::string FailedWhenRelevance(const Action& action, std::optional<std::uint32_t> actionID = std::nullopt);
