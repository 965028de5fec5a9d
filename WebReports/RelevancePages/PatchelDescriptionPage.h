#pragma once
// The page "PatchelDescription": the description of one Patchel (task,
// baseline, analysis) as a document of its own, its links resolved against
// the Patchel's site and its relevance instructions evaluated for the
// requesting user. A Patchel the user may not see gets only an error box.

#include <string>

struct PageContext;

void ServePatchelDescription(PageContext& context);
