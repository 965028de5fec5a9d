#pragma once
// The parts of SelectLists that only its own file and its tests use; not for
// other production code.

#include "WebReports/Web/Html/SelectLists.h"

// A whole select list as one text, the options equal to selectedText selected.
Html MakeSelectList(const WebReportsHTML& writer, std::string_view name, int size, std::string_view id,
                    const std::vector<std::string>& options, std::string_view selectedText);

// One option; the text shortened to 75 bytes around its last part; an empty
// value shows "<no value>".
void WriteValueOption(WebReportsHTML& writer, std::string_view value, std::string_view text, bool selected);
