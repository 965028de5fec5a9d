#pragma once
// The parts of RelevanceCombinators that only its own file and its tests use; not for
// other production code.

#include "AdminTool/ActionMIME/RelevanceCombinators.h"

std::string RelevanceParenthesize(const std::string& clause);
