#pragma once
// The parts of ActionSuccessCriteria that only its own file and its tests use; not for
// other production code.

#include "Store/ActionPreset/ActionSuccessCriteria.h"

// "CustomRelevance" for 2, "RunToCompletion" for 1, "OriginalRelevance" for
// anything else; and back, any other text giving OriginalRelevance. Never fail.
const char* SuccessCriteriaOptionToText(SuccessCriteriaOption option);
SuccessCriteriaOption SuccessCriteriaOptionFromText(ConstData text);
