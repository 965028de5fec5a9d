// The server-wide user options, "EditAllUsers": six switches of what normal
// and restricted users may do and the password rule with its description.

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Users/PasswordRule.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/UserPages/UserPageSupport.h"
#include "WebReports/Pages/UserPages/UserPages.h"
#include "WebReports/Web/FormTokens/FormTokens.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"

namespace {

constexpr const char* kDefaultRule = ".{6,255}";

struct UserOption {
    const char* field;
    const char* id;
    const char* value;
    bool (WebReportsConfiguration::*current)() const;
    const char* label;
};

constexpr UserOption kOptions[] = {
    {"allowUserReport", "allowUserReport", "AllowUserReport", &WebReportsConfiguration::GetAllowUserReport,
     "Allow normal users to store public reports."},
    {"allowUserViewCustom", "allowUserViewCustomID", "AllowUserViewCustom",
     &WebReportsConfiguration::GetAllowUserViewCustom,
     "Allow normal users to view custom reports created by other normal users (Admin reports are viewable by "
     "everyone)."},
    {"allowUserCustom", "allowUserCustom", "AllowUserCustom", &WebReportsConfiguration::GetAllowUserCustom,
     "Allow normal users to create, edit, and import custom reports."},
    {"allowUserFilter", "allowUserFilter", "AllowUserFilter", &WebReportsConfiguration::GetAllowUserFilter,
     "Allow normal users to view all filters."},
    {"allowAllOperators", "allowAllOperatorsID", "AllowAllOperators", &WebReportsConfiguration::GetAllowAllOperators,
     "Allow users restricted by Console operators to view all operators."},
    {"allowAllAnalyses", "allowAllAnalysesID", "AllowAllAnalyses", &WebReportsConfiguration::GetAllowAllAnalyses,
     "Allow users restricted by Console operators to view all local analyses."},
};

// The order the values are written in.
constexpr const char* kWriteOrder[] = {"AllowUserReport", "AllowUserCustom",   "AllowUserViewCustom",
                                       "AllowUserFilter", "AllowAllOperators", "AllowAllAnalyses"};

}  // namespace

void EditAllUsersPage(PageContext& page) {
    WebReportsHTML& writer = page.writer;
    const std::string title = LocalizeText("User Options");
    if (!page.user.IsAdmin()) {
        WriteUserPageError(page, title, LocalizeText("Insufficient privileges to view this page."));
        return;
    }
    WebReportsConfiguration& configuration = WebReportsConfiguration::Instance();
    const URLParameters& parameters = page.parameters;
    std::string rule = configuration.GetPasswordComplexityRegex();
    std::string message;
    if (parameters.GetBoolOrDefault("formSubmitted", false)) {
        if (!CheckFormToken(page, title)) return;
        rule = parameters.GetValueOrEmpty("passwordRule");
        const std::string description = parameters.GetValueOrEmpty("passwordDescription");
        if (!rule.empty() && !IsValidPasswordRule(rule))
            message = LocalizeText("Not a valid Perl-style regular expression.");
        if (message.empty()) {
            for (const char* name : kWriteOrder) {
                for (const UserOption& option : kOptions)
                    if (std::string_view(option.value) == name)
                        configuration.SetReportsValue(name,
                                                      parameters.GetBoolOrDefault(option.field, false) ? "1" : "0");
            }
            configuration.SetReportsValue("PasswordComplexityRegex", rule);
            configuration.SetReportsValue("PasswordComplexityDescription", description);
            writer.WriteRedirect("/webreports?page=UserMgmt&msg=editUserSettings");
            return;
        }
    }
    JavaScriptIncludeList scripts;
    StartUserPage(page, scripts, title);
    if (!message.empty()) writer.WriteErrorBox(writer.Escaped(message));
    writer.StartReportsForm("POST", "editUserForm", "", "");
    writer.WriteHiddenInput("page", "EditAllUsers");
    writer.WriteHiddenInput("formSubmitted", "1");
    WriteFormTokenInput(writer, page.dataContext);
    for (const UserOption& option : kOptions) {
        writer.WriteCheckbox(LocalizeText(option.label), option.field, "1", option.id,
                             (configuration.*option.current)());
        writer.WriteLineBreak();
    }
    writer.WriteLineBreak();
    writer.WriteEscapedTextLine(LocalizeText("Password Complexity Rule:"));
    writer.WriteTextInput("passwordRule", 60, rule, "passwordRuleID");
    writer.WriteLineBreak();
    writer.WriteEscapedTextLine(LocalizeTextWithArgument("(default: {complexityRule})", kDefaultRule));
    writer.WriteLineBreak();
    writer.WriteEscapedTextLine(LocalizeText("Password Complexity Description:"));
    writer.WriteTextInput("passwordDescription", 60, configuration.GetPasswordComplexityDescription(),
                          "passwordDescriptionID");
    writer.WriteLineBreak();
    writer.WriteEscapedTextLine(LocalizeText("(default: Password must be between 6 and 255 characters.)"));
    writer.WriteLineBreak();
    writer.EndForm();

    writer.StartTable("");
    writer.StartRow("");
    writer.StartCell("valign=\"top\"");
    writer.WriteButton(LocalizeText("Submit"), "document.editUserForm.submit();");
    writer.EndCell();
    writer.StartCell("valign=\"top\"");
    WriteButtonForm(writer, "POST", {{"page", "UserMgmt"}}, LocalizeText("Cancel"));
    writer.EndCell();
    writer.EndRow();
    writer.EndTable();
    writer.EndReportPage();
}
