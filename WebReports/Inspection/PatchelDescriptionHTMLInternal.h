#pragma once
// The parts of PatchelDescriptionHTML that only its own file and its tests use;
// not for other production code.

#include "WebReports/Inspection/PatchelDescriptionHTML.h"

// The actions section (UTF-8); an action whose script holds "patchel delete"
// (any case) is not shown; a baseline without actions gets its own.
std::string BuildActionsSection(PatchelKind kind, const std::vector<PatchelAction>& actions);

// "&" "<" ">" "\"" as entities, in that order.
std::string EscapeDescriptionHTML(const std::string& text);
