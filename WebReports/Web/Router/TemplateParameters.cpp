/*
 * Decides whether a report's query text is acceptable and words the refusal. Both public functions
 * hand the text to one shared check, which stops at the first fault and returns its kind with the
 * name concerned; each then turns that kind into its own localized message. No state is kept
 * between calls.
 */
#include "WebReports/Web/Router/TemplateParameters.h"

#include <cctype>
#include <exception>

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Web/Router/PageTable.h"

namespace {

bool IsSecretParameter(std::string name) {
    // Lowers the by-value copy, so the caller's spelling survives. The unsigned char cast matters
    // because tolower is undefined for negative values other than EOF.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // "password" matches anywhere, so "NewPassword" is refused; the other names must match whole,
    // so "UserNameFilter" passes.
    return name.find("password") != std::string::npos || name == "formtoken" || name == "savedreportcode" ||
           name == "username" || name == "logoutrequest";
}

enum class TemplateFault { kNone, kUnreadable, kNotAReportPage, kForbiddenName };

struct TemplateCheck {
    TemplateFault fault = TemplateFault::kNone;
    std::string subject;  // the page or the parameter name the fault is about
};

TemplateCheck CheckTemplateQuery(std::string_view query) {
    // Empty text passes without naming a page; any other text must pass the page test below.
    if (query.empty()) return {};
    URLParameters parameters;
    std::string page;
    try {
        parameters.ParseQueryText(query);
        page = parameters.GetValueOrEmpty("page");
    } catch (const std::exception&) {
        return {TemplateFault::kUnreadable, ""};
    }
    // Tested before the names, so a query with both faults is reported by its page.
    if (!IsReportPageName(page)) return {TemplateFault::kNotAReportPage, page};
    for (const auto& [name, parameter] : parameters.GetAll()) {
        // Any other name is the pages' own: the filter forms name a
        // property's parameters after the property ("Computer NameValues"),
        // whatever its characters, and every writer escapes names.
        if (IsSecretParameter(name)) return {TemplateFault::kForbiddenName, name};
    }
    return {};
}

}  // namespace

std::string CheckTemplateParametersForSave(std::string_view query) {
    const TemplateCheck check = CheckTemplateQuery(query);
    switch (check.fault) {
        case TemplateFault::kNone: return std::string();
        case TemplateFault::kUnreadable: return LocalizeText("The report's parameters cannot be read.");
        case TemplateFault::kNotAReportPage:
            return LocalizeTextWithArgument("The report page \"{x}\" cannot be saved.", check.subject);
        case TemplateFault::kForbiddenName: return LocalizeText("The report's parameters cannot be saved.");
    }
    // A new fault kind needs its own case above, or it ends here and reads as acceptance.
    return std::string();
}

std::string CheckSiteReportParameters(std::string_view query) {
    const TemplateCheck check = CheckTemplateQuery(query);
    switch (check.fault) {
        case TemplateFault::kNone: return std::string();
        case TemplateFault::kUnreadable: return LocalizeText("The parameters of the report cannot be read.");
        case TemplateFault::kNotAReportPage:
            return LocalizeTextWithArgument("The report page \"{x}\" cannot be opened from a site's report.",
                                            check.subject);
        case TemplateFault::kForbiddenName:
            // Shows the name in the case it was parsed with, not lowered.
            return LocalizeTextWithArgument("The parameter \"{x}\" is not one a report may carry.", check.subject);
    }
    return std::string();
}
