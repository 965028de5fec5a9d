/*
 * Writes option and select elements through the page writer, and builds one select list as markup
 * text. The lists over pairs and sets send their entries through WriteValueOptionIfChosen, which
 * settles the selection, and WriteValueOption, which settles the shown text; a single entry skips
 * the first step. Saved filters pass IsSavedFilterVisibleTo before they become options. The
 * functions that write bare options expect the caller to have started the select and to end it.
 */
#include "WebReports/Web/Html/SelectListsInternal.h"

#include <algorithm>
#include <cctype>

#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Data/Filters/WebReportsFilter.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/TextUtilities.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

std::string LowerCased(std::string_view text) {
    std::string lower(text);
    // tolower is defined for unsigned char values and EOF, and a plain char above 0x7F may be
    // negative, hence the cast. It works byte by byte, so multi-byte characters are not
    // lower-cased as a whole.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool AllowUserFilters() {
    try {
        return WebReportsConfiguration::Instance().GetAllowUserFilter();
    } catch (...) {
        // A server whose settings cannot be read keeps other users' filters closed.
        return false;
    }
}

}  // namespace

void WriteValueOption(WebReportsHTML& writer, std::string_view value, std::string_view text, bool selected) {
    // The value decides, not the text: an entry with a text but an empty value still shows the
    // placeholder, and its text is dropped.
    if (value.empty()) {
        writer.WriteOption("<no value>", "", selected);
        return;
    }
    // Just the shown text is shortened, so the full value is still submitted. Note the order:
    // WriteOption takes the text first, this function the value.
    writer.WriteOption(ShortenText(text, 75, 20), value, selected);
}

void WriteValueOptionIfChosen(WebReportsHTML& writer, std::string_view value, std::string_view text,
                              const std::set<std::string>& choices, bool lowerCase) {
    // With lowerCase the value is lowered but the choices are not, so they must be lower-case
    // already: the value "ABC" is found by the choice "abc", not by "ABC".
    const bool found = choices.count(lowerCase ? LowerCased(value) : std::string(value)) != 0;
    WriteValueOption(writer, value, text, found);
}

void WriteOptionsFromList(WebReportsHTML& writer, const std::vector<std::string>& texts,
                          std::string_view selectedText) {
    for (const std::string& text : texts) writer.WriteOption(text, text, text == selectedText);
}

void WritePairSelect(WebReportsHTML& writer, std::string_view name, bool multiple, const std::vector<OptionPair>& pairs,
                     const std::set<std::string>& choices, int maxSize, bool lowerCase) {
    // Twelve pairs with a maxSize of 7 give 7 rows, three pairs give 3.
    writer.StartSelect(name, std::min(static_cast<int>(pairs.size()), maxSize), multiple, "", "");
    // A single entry is selected without a look at choices, so the form submits it even if the
    // user touches nothing.
    if (pairs.size() == 1) {
        WriteValueOption(writer, pairs.front().second, pairs.front().first, true);
    } else {
        for (const auto& [text, value] : pairs) WriteValueOptionIfChosen(writer, value, text, choices, lowerCase);
    }
    writer.EndSelect();
}

void WriteSetSelect(WebReportsHTML& writer, std::string_view name, bool multiple, const std::set<std::string>& values,
                    const std::set<std::string>& choices, int maxSize, bool lowerCase) {
    writer.StartSelect(name, std::min(static_cast<int>(values.size()), maxSize), multiple, "", "");
    if (values.size() == 1) {
        WriteValueOption(writer, *values.begin(), *values.begin(), true);
    } else {
        for (const std::string& value : values) WriteValueOptionIfChosen(writer, value, value, choices, lowerCase);
    }
    writer.EndSelect();
}

bool IsSavedFilterVisibleTo(const WebReportsUser& user, const WebReportsFilter& filter) {
    // The order matters for cost: the configuration is read just for a filter that belongs to
    // someone else, and not for administrators.
    return user.IsAdmin() || filter.GetOwner() == user.GetName() || AllowUserFilters();
}

void WriteSavedFilterOptions(WebReportsHTML& writer, const WebReportsUser& user,
                             const std::vector<WebReportsFilter>& filters, std::string_view selectedValue) {
    for (const WebReportsFilter& filter : filters) {
        if (!IsSavedFilterVisibleTo(user, filter)) continue;
        // selectedValue is compared with the identifier's text, so a caller must pass that form
        // and not the filter's name.
        const std::string value = filter.GetID().ToText();
        writer.WriteOption(filter.GetName() + " (" + filter.GetOwner() + ")", value, value == selectedValue);
    }
}

void WriteSavedFilterSelect(WebReportsHTML& writer, const WebReportsUser& user,
                            const std::vector<WebReportsFilter>& filters, std::string_view name,
                            const AttributeScript& onChange, int size) {
    if (onChange.IsEmpty())
        writer.StartSelect(name, size, false, "", "");
    else
        writer.StartSelect(name, size, false, name, onChange, "");
    WriteSavedFilterOptions(writer, user, filters, "");
    writer.EndSelect();
}

void WriteChangeSelect(WebReportsHTML& writer, const JavaScriptIncludeList& scripts,
                       const std::vector<std::string>& options, std::string_view name, std::string_view id,
                       std::string_view targetID, const AttributeScript& extraScript) {
    // The id given to the script is the one StartSelect puts on the list below, which is how the
    // script can find it.
    const AttributeScript script = scripts.ChangeSelectCall(id, targetID, "0") + extraScript;
    writer.StartSelect(name, std::min(static_cast<int>(options.size()), 7), true, id, script, "");
    for (const std::string& option : options) writer.WriteOption(option, option, false);
    writer.EndSelect();
}

Html MakeSelectList(const WebReportsHTML& writer, std::string_view name, int size, std::string_view id,
                    const std::vector<std::string>& options, std::string_view selectedText) {
    // Fixed markup enters as Literal, while name, id and options go through the escaping
    // functions; keep that split when adding attributes. The size is written as given, with no
    // cap.
    Html list = Html::Literal("<select name=\"") + writer.EscapedAttribute(name) + Html::Literal("\" size=") +
                Html::Number(size) + Html::Literal(" id=\"") + writer.EscapedAttribute(id) + Html::Literal("\">");
    for (const std::string& option : options) {
        list += Html::Literal("<option value=\"") + writer.EscapedAttribute(option) + Html::Literal("\"");
        if (option == selectedText) list += Html::Literal(" selected");
        list += Html::Literal(">") + writer.Escaped(option) + Html::Literal("</option>");
    }
    return list + Html::Literal("</select>");
}
