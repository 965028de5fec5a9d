#pragma once
// The parts of PatchelDescriptionHTML that only its own file and its tests use;
// not for other production code.

#include "WebReports/Web/Inspection/PatchelDescriptionHTML.h"

// The actions section (UTF-8); an action whose script holds "patchel delete"
// (any case) is not shown, nor one whose link the message carries already
// (its sentence is there: "Click here to deploy this action." is shown once);
// a baseline without actions gets its own, one whose actions are all in the
// message none.
std::string BuildActionsSection(PatchelKind kind, const std::vector<PatchelAction>& actions,
                                const std::string& message = std::string());

// "&" "<" ">" "\"" as entities, in that order.
std::string EscapeDescriptionHTML(const std::string& text);
