/*
 * Builds the sentence that describes a comment condition and the links that edit, delete or rename
 * one saved filter. Each link function copies the caller's parameters, overwrites a few of them,
 * asks GetLinkForm for a hidden form and returns a link whose onClick hands the form's name and
 * the row's filter to a script function. GetLinkForm writes a form just for the first use of a key
 * and ignores the parameters of later calls with it, so whatever differs between rows has to
 * travel in the click script.
 */
#include "WebReports/Web/Html/SavedFilterLinks.h"

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Filters/WebReportsFilter.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

// Removes the name first so that it ends up with this one value: a parameter can hold several, and
// each would be posted as a hidden input of its own.
void SetValue(URLParameters& parameters, const std::string& name, std::string value) {
    parameters.Remove(name);
    parameters.AddValue(name, std::move(value));
}

}  // namespace

std::string MakeCommentFilterText(const CommentCondition& condition) {
    static const char* const kInclude[] = {
        "Include Patchels where comment equals '{text}'", "Include Patchels where comment starts with '{text}'",
        "Include Patchels where comment contains '{text}'", "Include Patchels where comment ends with '{text}'"};
    static const char* const kExclude[] = {
        "Exclude Patchels where comment equals '{text}'", "Exclude Patchels where comment starts with '{text}'",
        "Exclude Patchels where comment contains '{text}'", "Exclude Patchels where comment ends with '{text}'"};
    // The numeric value of match indexes both tables, so their sentences must stay in the order of
    // the enumerators: 2 picks "contains" in either one. The range check has to come before the
    // indexing.
    const int match = static_cast<int>(condition.match);
    if (match < 0 || match > 3) return std::string();
    if (condition.mode == kFilterInclude) return LocalizeTextWithArgument(kInclude[match], condition.text);
    if (condition.mode == kFilterExclude) return LocalizeTextWithArgument(kExclude[match], condition.text);
    return std::string();
}

Html MakeDeleteFilterLink(WebReportsHTML& writer, const URLParameters& parameters, std::string_view key,
                          const WebReportsFilterID& filter, std::string_view text) {
    URLParameters copy = parameters;
    SetValue(copy, "page", "DeleteFilter");
    // Fixed texts that are the same for each row; the row's real name and creator are arguments of
    // the click script.
    SetValue(copy, "FilterToDelete", "FilterName");
    SetValue(copy, "FilterCreator", "FilterCreator");
    const std::string form = writer.GetLinkForm(key, copy, "");
    const HtmlAttributes click =
        HtmlAttributes::Event("onClick", "DeleteFilterFormSubmit(" + AttributeScript::Identifier(form) + ", " +
                                             AttributeScript::String(filter.GetName()) + ", " +
                                             AttributeScript::String(filter.GetUsername()) + ");");
    return writer.MakeFormSubmitLinkOrText(form, text, click, 0);
}

Html MakeRenameFilterLink(WebReportsHTML& writer, const URLParameters& parameters, std::string_view key,
                          const WebReportsFilterID& filter, std::string_view text) {
    URLParameters copy = parameters;
    SetValue(copy, "page", "SaveFilterPage");
    SetValue(copy, "RenameFilter", "0");
    SetValue(copy, "FilterToDelete", "FilterName");
    SetValue(copy, "FilterCreator", "FilterCreator");
    // Blanks the FilterName that the report's own parameters may carry, so that the shared form
    // does not start with it.
    SetValue(copy, "FilterName", "");
    const std::string form = writer.GetLinkForm(key, copy, "");
    const HtmlAttributes click =
        HtmlAttributes::Event("onClick", "RenameFilterFormSubmit(" + AttributeScript::Identifier(form) + ", " +
                                             AttributeScript::String(filter.GetName()) + ", " +
                                             AttributeScript::String(filter.GetUsername()) + ");");
    return writer.MakeFormSubmitLinkOrText(form, text, click, 0);
}

Html MakeEditFilterLink(WebReportsHTML& writer, const URLParameters& parameters, std::string_view key,
                        const WebReportsFilterID& filter, std::string_view text) {
    URLParameters copy = parameters;
    SetValue(copy, "page", "CreateFilter");
    SetValue(copy, "FilterName", "FilterNamePlaceHolder");
    const std::string form = writer.GetLinkForm(key, copy, "");
    // Passes the whole identifier as one text, where the delete and rename scripts take name and
    // user separately.
    const HtmlAttributes click =
        HtmlAttributes::Event("onClick", "EditFilterFormSubmit( " + AttributeScript::Identifier(form) + ", " +
                                             AttributeScript::String(filter.ToText()) + " );");
    return writer.MakeFormSubmitLinkOrText(form, text, click, 0);
}
