#pragma once
// The parts of PatchelDescriptionText that only its own file and its tests use; not for
// other production code.

#include "Store/Patchel/PatchelDescriptionText.h"

// The default texts of an action link: "Click&nbsp;", "here",
// "&nbsp;to deploy this action.".
LinkText MakeDefaultActionDescription();

// The link texts of one action, read with an index of its own.
LinkText ExtractActionDescription(ConstData body, ConstData contentID);
