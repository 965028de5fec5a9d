#pragma once
// The choice lists of the filter, settings and activity pages: options that
// shorten long texts and show empty values, select lists over text pairs or
// text sets with the current choices marked, the saved filters a user may
// see, a multiple choice that a script refills, and a select list as text.
// Options and selects write only in the normal framed output (HTMLWriter);
// every text and value of a user or a database is escaped there.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "WebReports/Web/Html/HtmlAttributes.h"

class JavaScriptIncludeList;
class WebReportsFilter;
class WebReportsHTML;
class WebReportsUser;

// A display text and its value.
using OptionPair = std::pair<std::string, std::string>;

// Selected when the value (lower-cased first when asked) is a choice.
void WriteValueOptionIfChosen(WebReportsHTML& writer, std::string_view value, std::string_view text,
                              const std::set<std::string>& choices, bool lowerCase);
// Each text as value and text, the one equal to selectedText selected.
void WriteOptionsFromList(WebReportsHTML& writer, const std::vector<std::string>& texts, std::string_view selectedText);
// A select list of the pairs (first the text, second the value), as many
// rows high as there are pairs but at most maxSize; a single pair is always
// selected.
void WritePairSelect(WebReportsHTML& writer, std::string_view name, bool multiple, const std::vector<OptionPair>& pairs,
                     const std::set<std::string>& choices, int maxSize, bool lowerCase);
// The same over a set of texts, each its own value.
void WriteSetSelect(WebReportsHTML& writer, std::string_view name, bool multiple, const std::set<std::string>& values,
                    const std::set<std::string>& choices, int maxSize, bool lowerCase);

// Whether the user may see a saved filter: filters of other users are open
// while the configuration allows user filters, and to administrators.
bool IsSavedFilterVisibleTo(const WebReportsUser& user, const WebReportsFilter& filter);
// One option per saved filter the user may see: "<name> (<creator>)" with
// the filter's identifier as value, selected when it equals selectedValue.
void WriteSavedFilterOptions(WebReportsHTML& writer, const WebReportsUser& user,
                             const std::vector<WebReportsFilter>& filters, std::string_view selectedValue);
// A single-choice list of them, none selected (the name is also the id when
// there is a change script).
void WriteSavedFilterSelect(WebReportsHTML& writer, const WebReportsUser& user,
                            const std::vector<WebReportsFilter>& filters, std::string_view name,
                            const AttributeScript& onChange, int size);

// A multiple choice (at most 7 rows) whose change refills the target list
// through the ChangeSelect script, then runs extraScript.
void WriteChangeSelect(WebReportsHTML& writer, const JavaScriptIncludeList& scripts,
                       const std::vector<std::string>& options, std::string_view name, std::string_view id,
                       std::string_view targetID, const AttributeScript& extraScript);
