// The user's preferences: "EditUserDefault" shows them as a form and
// "EditUserDefault2" checks and stores what comes back, always for the
// logged-in user.

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/UserPages/UserPageSupport.h"
#include "WebReports/Pages/UserPages/UserPages.h"
#include "WebReports/Web/FormTokens/FormTokens.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"

namespace {

// The default Patchel-list columns, numbers 3 to 10, by their names.
constexpr const char* kPatchelColumns[] = {
    "Category", "Download Size", "Source", "Source ID", "Source Release Date", "Source Severity", "CVE", "SANS"};

void WritePreferencesForm(PageContext& page, const std::string& message) {
    WebReportsHTML& writer = page.writer;
    WebReportsUser& user = page.user;
    if (!message.empty()) page.dataContext.GetReportingDatabase().GetUserInfo(user);
    JavaScriptIncludeList scripts;
    StartUserPage(page, scripts, LocalizeText("User Preferences"));
    if (!message.empty()) writer.WriteRedText(message);

    writer.StartReportsForm("POST", "userDefaultForm", "", "");
    writer.WriteHiddenInput("page", "EditUserDefault2");
    WriteFormTokenInput(writer, page.dataContext);
    writer.WriteHeading4(writer.Escaped(LocalizeText("Top level defaults")));
    writer.StartParagraph("");
    writer.WriteEscapedTextLine(LocalizeText("Select the initial page after logging in."));
    writer.StartSelect("StartPage", 1, false, "", "");
    for (const char* option : {"Overview", "Reports"}) {
        const std::string text = LocalizeText(option);
        writer.WriteOption(text, text, text == user.GetStartPage());
    }
    writer.EndSelect();
    writer.WriteLineBreak();
    writer.WriteLineBreak();
    writer.WriteCheckbox(LocalizeText("Disable graphs in reports."), "DisableGraph", "1", "",
                         user.IsSettingOn("DisableGraph"));
    writer.WriteLineBreak();
    writer.WriteCheckbox(LocalizeText("Always show filter minimized by default."), "MinimizeFilter", "1", "",
                         user.IsSettingOn("MinimizeFilter"));
    writer.WriteLineBreak();
    writer.WriteLineBreak();
    writer.WriteEscapedTextLine(LocalizeText("Input the number of results per page, between 10-1000."));
    writer.WriteTextInput("ResultsPerPage", 4, std::to_string(user.GetResultsPerPage()), "ResultsPerPage");
    writer.EndParagraph();

    writer.WriteHeading4(writer.Escaped(LocalizeText("Patchel List Report Defaults")));
    writer.StartParagraph("");
    writer.WriteEscapedTextLine(LocalizeText("Check the columns available in the Patchel List report"));
    for (int column = 3; column <= 10; ++column) {
        const std::string label = LocalizeText(kPatchelColumns[column - 3]);
        writer.WriteCheckbox(label, "PatchelColumn", "PP" + label, "", user.IsPatchelColumnOn(column));
        writer.WriteLineBreak();
    }
    writer.EndParagraph();

    writer.WriteHeading4(writer.Escaped(LocalizeText("Patchel History Report Defaults")));
    writer.StartParagraph("");
    writer.WriteEscapedTextLine(LocalizeText("Input the number of hours to skip when sampling points."));
    writer.WriteTextInput("SkipHour", 5, std::to_string(user.GetSkipHour()), "SkipHour");
    writer.WriteEscapedText(LocalizeText(" hours"));
    writer.WriteLineBreak();
    writer.WriteCheckbox(LocalizeText("Connect all data points."), "SkipUndefined", "0", "", !user.IsSkipUndefined());
    writer.EndParagraph();
    writer.EndForm();

    writer.StartTable("");
    writer.StartRow("");
    writer.StartCell("valign=\"top\"");
    writer.WriteButton(LocalizeText("Submit"), "document.userDefaultForm.submit();");
    writer.EndCell();
    writer.StartCell("valign=\"top\"");
    WriteButtonForm(writer, "POST", {{"page", "EditUser2"}, {"UsernameToEdit", user.GetName()}},
                    LocalizeText("Cancel"));
    writer.EndCell();
    writer.EndRow();
    writer.EndTable();
    writer.EndReportPage();
}

std::string SentOr(const URLParameters& parameters, const char* name, const char* fallback) {
    return parameters.HasParameter(name) ? parameters.GetValue(name) : fallback;
}

}  // namespace

void EditUserDefaultPage(PageContext& page) { WritePreferencesForm(page, page.text); }

void EditUserDefault2Page(PageContext& page) {
    if (!CheckFormToken(page, LocalizeText("User Preferences"))) return;
    const URLParameters& parameters = page.parameters;
    const std::string skipHour = parameters.GetValue("SkipHour");
    const std::string resultsPerPage = parameters.GetValue("ResultsPerPage");
    const std::string startPage = parameters.GetValue("StartPage");
    const std::int32_t results = ParseLeadingInteger(ConstData(resultsPerPage));
    const std::int32_t hours = ParseLeadingInteger(ConstData(skipHour));
    std::string message;
    if (results < 10 || results > 1000)
        message = LocalizeText("The number of results per page must be between 10 and 1000.");
    else if (hours < 1 || hours > 99999)
        message = LocalizeText(
            "The number of hours to skip in the Patchel History report must be an integer greater than 0 and less "
            "than 100,000.");
    if (!message.empty()) {
        WritePreferencesForm(page, message);
        return;
    }
    // The stored record, read afresh, so that a privilege changed meanwhile
    // is not written back as it was when this request began.
    WebReportsODBCDatabase& database = page.dataContext.GetReportingDatabase();
    WebReportsUser user = WebReportsUser::ForName(page.user.GetName());
    database.GetUserInfo(user);
    bool changed = false;
    changed |= user.SetSettingIfChanged("SkipHour", skipHour);
    changed |= user.SetSettingIfChanged("ResultsPerPage", resultsPerPage);
    changed |= user.SetSettingIfChanged("StartPage", startPage);
    changed |= user.SetSettingIfChanged("DisableGraph", SentOr(parameters, "DisableGraph", "0"));
    changed |= user.SetSettingIfChanged("SkipUndefined", SentOr(parameters, "SkipUndefined", "1"));
    changed |= user.SetSettingIfChanged("MinimizeFilter", SentOr(parameters, "MinimizeFilter", "0"));
    // The check boxes name the column settings ("PP" and the column); a value
    // that names any other setting is not taken.
    std::vector<std::string> columns;
    if (parameters.HasParameter("PatchelColumn"))
        for (const std::string& value : parameters.GetParameter("PatchelColumn").GetValues())
            if (value.starts_with("PP")) columns.push_back(value);
    changed |= user.ApplyPatchelColumnChoices(columns);
    if (changed) database.ReplaceUserSettings(user);
    page.writer.WriteRedirect(changed ? "/webreports?page=UserMgmt&msg=userdefaults" : "/webreports?page=UserMgmt");
}
