#include "WebReports/Pages/ActivityPages/ActivityEditorSections.h"

#include <algorithm>
#include <cctype>

#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/Time/Clock.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/ReportLookup/ReportIdentifiers.h"
#include "WebReports/Pages/ActivityPages/ActivityEmailSeams.h"
#include "WebReports/Pages/ActivityPages/ActivityForm.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/SelectLists.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportFiles/ReportFileRoutines.h"

namespace {

std::string L(const char* text) { return LocalizeText(text); }

bool Flag(const URLParameters& parameters, std::string_view name, bool fallback) {
    return parameters.GetBoolOrDefault(name, fallback);
}

void EditCheckbox(WebReportsHTML& writer, const std::string& label, const char* name, const char* id,
                  const AttributeScript& onClick) {
    writer.WriteCheckboxWithOnClick(writer.Escaped(label), name, "1", id, false, onClick);
    writer.WriteLineBreak();
}

void StartSectionBox(WebReportsHTML& writer, const char* title) {
    writer.StartDiv("style=\"display: inline;\"");
    writer.WriteText(writer.Escaped(L(title)), kStyleBold);
    writer.EndDiv();
    writer.StartDiv("style=\"border: 1px solid #000000; padding: 5px;\"");
}

void Radio(WebReportsHTML& writer, const char* name, const char* value, const std::string& label, const char* id,
           const AttributeScript& onClick, bool checked, bool lineBreak) {
    writer.WriteRadioButton(name, value, writer.Escaped(label), id, onClick, checked, lineBreak);
}

}  // namespace

void MakeNumberOptionList(const std::string& blank, std::int32_t first, std::int32_t end, bool twoDigits,
                          NumberOptionList& list) {
    list.emplace_back(blank, -1);
    for (std::int32_t number = first; number < end; ++number) {
        std::string text = std::to_string(number);
        if (twoDigits && number < 10 && number >= 0) text = "0" + text;
        list.emplace_back(text, number);
    }
}

void WriteMonthSelect(WebReportsHTML& writer, const URLParameters& parameters, const std::string& name, bool blankEntry,
                      std::int32_t defaultMonth) {
    std::int32_t current = parameters.GetIntOrDefault(name, -1);
    if (current == -1) current = defaultMonth;
    writer.StartSelect(name, 1, false, name + "ID", "");
    if (blankEntry) writer.WriteOption("---", "-1", false);
    for (int month = 1; month <= 12; ++month)
        writer.WriteOption(L(MonthAbbreviation(month)), std::to_string(month), month == current);
    writer.EndSelect();
}

void WriteNumberSelect(WebReportsHTML& writer, const URLParameters& parameters, const std::string& name,
                       bool leaveOutFirst, std::int32_t defaultNumber, const NumberOptionList& list) {
    std::int32_t current = parameters.GetIntOrDefault(name, -1);
    if (current == -1) current = defaultNumber;
    writer.StartSelect(name, 1, false, name + "ID", "");
    for (std::size_t i = leaveOutFirst ? 1 : 0; i < list.size(); ++i)
        writer.WriteOption(list[i].first, std::to_string(list[i].second), list[i].second == current);
    writer.EndSelect();
}

void WriteCustomProgramInputs(WebReportsHTML& writer, const std::string& currentProgram,
                              const std::string& currentArguments) {
    const FileLocation folder = WebReportsConfiguration::Instance().GetExePath();
    const std::vector<std::string> programs =
        folder.IsEmpty() ? std::vector<std::string>() : ListFolderNames(false, folder);
    writer.StartTable("");
    writer.StartRow("");
    writer.WriteCell(writer.Escaped(L("Executable:")), "");
    writer.StartCell("");
    writer.StartSelect("CustomizedExe", 1, false, "CustomizedExe1", "");
    WriteOptionsFromList(writer, programs, currentProgram);
    writer.EndSelect();
    writer.EndCell();
    writer.EndRow();
    writer.StartRow("");
    writer.WriteCell(writer.Escaped(L("Arguments:")), "");
    writer.StartCell("");
    writer.WriteTextArea("CustomizedArgs", 4, 50, currentArguments, "id=\"CustomizedArgs1\"", true);
    writer.EndCell();
    writer.EndRow();
    writer.EndTable();
}

void WriteActivityTypeAndFormatSection(WebReportsHTML& writer, JavaScriptIncludeList& scripts,
                                       const URLParameters& parameters, bool /*editingOne*/, bool editSeveral,
                                       const std::string& scheduleParam) {
    const std::string type = parameters.GetValueOrEmpty("ScheduleType");
    const std::string format = parameters.GetValueOrEmpty("ArchiveFormat");
    const bool pdf = WebReportsConfiguration::Instance().GetPDFEnable();
    StartSectionBox(writer, "Activity Report:");
    if (!editSeveral) {
        writer.StartTable("");
        writer.StartRow("");
        writer.StartCell("valign=\"top\"");
        writer.WriteText(writer.Escaped(L("Type") + ": "));
        writer.WriteLineBreak();
        writer.StartSelect("ScheduleType", 1, false, "ScheduleTypeID",
                           scripts.LoadSelectCall("ScheduleTypeID", "ScheduleParamID", scheduleParam) +
                               " LoadDefaultFolder( 'ScheduleParamID', 'ArchiveFolderID' );",
                           "");
        writer.WriteOption(L("Report"), "Stored Report", type == "Stored Report" || type.empty());
        writer.WriteOption(L("Overview"), "Overview", type == "Overview");
        writer.WriteOption(L("Alert"), "Alert", type == "Alert");
        writer.EndSelect();
        writer.EndCell();
        writer.StartCell("valign=\"top\"");
        writer.WriteLineBreak();
        writer.StartSelect("ScheduleParam", 1, false, "ScheduleParamID",
                           "LoadDefaultFolder( 'ScheduleParamID', 'ArchiveFolderID' );", "");
        writer.EndSelect();
        writer.EndCell();
        writer.EndRow();
        writer.EndTable();
    }
    writer.StartDiv("class=\"wr_tabbedDiv wr_sectionDiv\"");
    if (editSeveral)
        EditCheckbox(writer, L("Edit format"), "editFormat", "editFormatID", "ConditionalDisable( 'editFormatID' );");
    writer.WriteText(writer.Escaped(L("Format: ")));
    writer.WriteLineBreak();
    Radio(writer, "ArchiveFormat", "HTML", L("HTML"), "FormatHTML", "HidePDFHeaderFooterInput()",
          format == "HTML" || format.empty(), false);
    if (pdf)
        Radio(writer, "ArchiveFormat", "PDF", L("PDF"), "FormatPDF", "ShowPDFHeaderFooterInput()", format == "PDF",
              false);
    Radio(writer, "ArchiveFormat", "CSV", L("CSV"), "FormatCSV", "HidePDFHeaderFooterInput()", format == "CSV", false);
    writer.EndDiv();
    writer.WriteLineBreak();
    if (!editSeveral && pdf) {
        const WebReportsConfiguration& configuration = WebReportsConfiguration::Instance();
        const std::string header = parameters.HasParameter("PDFHeader") ? parameters.GetValueOrEmpty("PDFHeader")
                                                                        : configuration.GetPDFDefaultHeader();
        const std::string footer = parameters.HasParameter("PDFFooter") ? parameters.GetValueOrEmpty("PDFFooter")
                                                                        : configuration.GetPDFDefaultFooter();
        HtmlAttributes attributes = "class=\"wr_tabbedDiv wr_sectionDiv\" id=\"HeaderAndFooterDiv\"";
        if (format != "PDF") attributes += " style=\"display: none\"";
        writer.StartDiv(attributes);
        writer.StartTable("");
        writer.StartRow("");
        writer.WriteCell(writer.Escaped(L("PDF Header:")), "");
        writer.StartCell("");
        writer.WriteTextInput("PDFHeader", 50, header, "PDFHeaderID");
        writer.EndCell();
        writer.EndRow();
        writer.StartRow("");
        writer.WriteCell(writer.Escaped(L("PDF Footer: ")), "");
        writer.StartCell("");
        writer.WriteTextInput("PDFFooter", 50, footer, "PDFFooterID");
        writer.EndCell();
        writer.EndRow();
        writer.EndTable();
        writer.EndDiv();
        writer.WriteLineBreak();
    }
    writer.EndDiv();
}

void PrintActivityTimeSection(WebReportsHTML& writer, const URLParameters& parameters, bool editSeveral) {
    const ZonedTime now = ZonedTime::FromInstant(CurrentReportsInstant(), GetLocalUTCOffset());
    NumberOptionList days, years, hours, minutes;
    MakeNumberOptionList("--", 1, 32, false, days);
    MakeNumberOptionList("----", 2005, 2100, false, years);
    MakeNumberOptionList("--", 0, 24, true, hours);
    MakeNumberOptionList("--", 0, 60, true, minutes);
    const auto selectors = [&](const char* prefix, bool blanks, bool current) {
        const std::string name(prefix);
        WriteMonthSelect(writer, parameters, name + "Mon", blanks, current ? now.month : -1);
        WriteNumberSelect(writer, parameters, name + "Day", !blanks, current ? now.day : -1, days);
        WriteNumberSelect(writer, parameters, name + "Year", !blanks, current ? now.year : -1, years);
        writer.WriteText(writer.Escaped(" at "));
        WriteNumberSelect(writer, parameters, name + "Hour", !blanks, current ? now.hour : -1, hours);
        writer.WriteText(writer.Escaped(" : "));
        WriteNumberSelect(writer, parameters, name + "Min", !blanks, current ? now.minute : -1, minutes);
    };
    writer.StartTable("");
    if (editSeveral) {
        writer.StartRow("");
        writer.StartCell("colspan=\"2\"");
        writer.WriteCheckboxWithOnClick(writer.Escaped("Edit start time"), "editStartTime", "1", "editStartTimeID",
                                        false, "ConditionalDisable('editStartTimeID');");
        writer.EndCell();
        writer.EndRow();
    }
    writer.StartRow("");
    writer.WriteCell(writer.Escaped(L("Start time") + ": "), "");
    writer.StartCell("");
    selectors("ScheduleStart", false, true);
    writer.EndCell();
    writer.EndRow();
    if (editSeveral) {
        writer.StartRow("");
        writer.StartCell("colspan=\"2\"");
        writer.WriteCheckboxWithOnClick(writer.Escaped(L("Edit expiration time")), "editEndTime", "1", "editEndTimeID",
                                        false, "ConditionalDisable( 'editEndTimeID' );");
        writer.EndCell();
        writer.EndRow();
    }
    writer.StartRow("");
    writer.WriteCell(writer.Escaped(L("Expire time") + ": "), "");
    writer.StartCell("");
    selectors("ScheduleEnd", true, false);
    writer.EndCell();
    writer.EndRow();
    writer.EndTable();
}

void PrintActivityTriggerSection(WebReportsHTML& writer, const URLParameters& parameters, bool editSeveral) {
    StartSectionBox(writer, "Activity Triggers: ");
    const std::int32_t interval = parameters.GetIntOrDefault("ScheduleInterval", 1);
    std::string unit = parameters.GetValueOrEmpty("ScheduleIntervalUnit");
    if (unit.empty()) unit = L("Days");
    const std::string runEvery = parameters.GetValueOrEmpty("runEvery");
    const AttributeScript toggleRunEvery = "ConditionalDisable( 'runEveryID' );";

    writer.StartDiv("class=\"wr_sectionDiv\"");
    if (editSeveral)
        EditCheckbox(writer, L("Edit schedule"), "editRunEvery", "editRunEveryID",
                     "ConditionalDisable( 'editRunEveryID' ); ConditionalDisable( 'runEveryID' );");
    Radio(writer, "runEvery", "Interval", L("Generate report every: "), "runEveryID", toggleRunEvery,
          runEvery == "Interval" || runEvery.empty(), false);
    writer.WriteTextInput("ScheduleInterval", 7, std::to_string(interval), "ScheduleIntervalID");
    writer.StartSelect("ScheduleIntervalUnit", 1, false, "ScheduleIntervalUnitID", "");
    for (const char* word : {"Days", "Hours", "Minutes"}) writer.WriteOption(L(word), L(word), L(word) == unit);
    writer.EndSelect();
    writer.WriteLineBreak();
    Radio(writer, "runEvery", "Refresh",
          LocalizeTextWithArgument("Generate report on every refresh (currently every {x} seconds)",
                                   std::to_string(WebReportsConfiguration::Instance().GetRefreshSeconds())),
          "runOnChangeID", toggleRunEvery, runEvery == "Refresh", true);
    Radio(writer, "runEvery", "Once", L("Generate report once"), "runOnceID", toggleRunEvery, runEvery == "Once", true);
    writer.EndDiv();
    writer.WriteLineBreak();

    if (editSeveral)
        EditCheckbox(writer, L("Edit Relevance conditions"), "editRelevance", "editRelevanceID",
                     "ConditionalDisable( 'editRelevanceID' );ConditionalDisable( 'relevanceOnID' );");
    const bool relevanceOn = Flag(parameters, "relevanceOn", false);
    const std::string relevanceText = parameters.GetValueOrEmpty("relevanceText");
    const std::string answer = parameters.GetValueOrEmpty("runWhenAnswer");
    writer.WriteCheckboxWithOnClick(writer.Escaped(L("Match Relevance conditions")), "relevanceOn", "1",
                                    "relevanceOnID", relevanceOn, "ConditionalDisable( 'relevanceOnID' );");
    writer.WriteLineBreak();
    writer.StartDiv("class=\"wr_tabbedDiv wr_sectionDiv\"");
    writer.WriteTextArea("relevanceText", 4, 60, relevanceText, "id=\"relevanceTextID\"", true);
    writer.WriteLineBreak();
    writer.WriteRaw(Html::Literal("[ <a href=\"javascript:OpenEvalRelevanceWindow();\">") + writer.Escaped(L("Test")) +
                    Html::Literal("</a> ]"));
    writer.WriteLineBreak();
    Radio(writer, "runWhenAnswer", "true", L("Generate report when relevance is true"), "runWhenAnswerID0", "",
          answer == "true" || answer.empty(), true);
    Radio(writer, "runWhenAnswer", "changetrue", L("Generate report when relevance becomes true"), "runWhenAnswerID1",
          "", answer == "changetrue", true);
    Radio(writer, "runWhenAnswer", "change", L("Generate report when answer changes"), "runWhenAnswerID2", "",
          answer == "change", true);
    writer.EndDiv();
    writer.WriteLineBreak();

    if (editSeveral)
        EditCheckbox(writer, L("Edit action on change"), "editOnChange", "editOnChangeID",
                     "ConditionalDisable( 'editOnChangeID' );");
    writer.WriteCheckboxWithOnClick(writer.Escaped(L("Send email/store archive only when report has changed")),
                                    "onlyOnChange", "1", "onlyOnChangeID", Flag(parameters, "onlyOnChange", true), "");
    writer.WriteLineBreak();
    if (editSeveral)
        EditCheckbox(writer, L("Edit include trigger information"), "editIncludeTrigger", "editIncludeTriggerID",
                     "ConditionalDisable( 'editIncludeTriggerID' );");
    writer.WriteCheckboxWithOnClick(writer.Escaped(L("Include trigger information")), "includeTrigger", "1",
                                    "includeTriggerID", Flag(parameters, "includeTrigger", false), "");
    writer.WriteLineBreak();
    writer.EndDiv();
}

namespace {

// The archive's inputs: its folder (with the existing folders' window) and
// how many archives it keeps, by age, space or count.
void WriteArchiveInputs(WebReportsHTML& writer, const URLParameters& parameters) {
    writer.WriteCheckboxWithOnClick(writer.Escaped(L("Archive")), "ScheduleArchive", "1", "ScheduleArchiveID",
                                    Flag(parameters, "ScheduleArchive", false), "ArchiveJS()");
    writer.WriteLineBreak();
    writer.StartDiv("class=\"wr_tabbedDiv wr_sectionDiv\"");
    writer.WriteText(writer.Escaped(L("Folder name: ")));
    writer.WriteTextInput("ArchiveFolder", 40, parameters.GetValueOrEmpty("ArchiveFolder"), "ArchiveFolderID");
    // The link runs the page's own script, which holds no value of a request.
    writer.WriteText(Html::Literal(" [ <a href=\"javascript:OpenNewWindow( 'page=ExistingArchiveFolders', "
                                   "'ExistingArchiveFolderWindow', '640', '480', 'scrollbars=yes' )\">") +
                     writer.Escaped(L("View Existing Folders")) + Html::Literal("</a> ]"));
    writer.WriteLineBreak();
    writer.WriteCheckboxWithOnClick(writer.Escaped(L("Limit the number of archives stored")), "limitArchive", "1",
                                    "limitArchiveID", Flag(parameters, "limitArchive", false),
                                    "ConditionalDisable( 'limitArchiveID' );");
    writer.WriteLineBreak();
    writer.StartDiv("class=\"wr_tabbedDiv wr_sectionDiv\"");
    const std::string kind = parameters.GetValueOrEmpty("limitArchiveType");
    const AttributeScript limitClick =
        "ConditionalDisable( 'limitArchiveTypeID0' );ConditionalDisable( 'limitArchiveTypeID1' );"
        "ConditionalDisable( 'limitArchiveTypeID2' );";
    Radio(writer, "limitArchiveType", "time", L("Only keep archives for "), "limitArchiveTypeID0", limitClick,
          kind == "time" || kind.empty(), false);
    writer.WriteTextInput("LimitArchiveTime", 5, parameters.GetValueOrEmpty("LimitArchiveTime"), "LimitArchiveTimeID");
    const std::string timeUnit = parameters.GetValueOrEmpty("LimitArchiveTimeUnit");
    writer.StartSelect("LimitArchiveTimeUnit", 1, false, "LimitArchiveTimeUnitID", "");
    for (const char* word : {"Days", "Hours"}) writer.WriteOption(L(word), L(word), L(word) == timeUnit);
    writer.EndSelect();
    writer.WriteLineBreak();
    Radio(writer, "limitArchiveType", "space", L("Limit archives to "), "limitArchiveTypeID1", limitClick,
          kind == "space", false);
    writer.WriteTextInput("LimitArchiveSpace", 5, parameters.GetValueOrEmpty("LimitArchiveSpace"),
                          "LimitArchiveSpaceID");
    writer.WriteText(Html::Literal(" MB"));
    writer.WriteLineBreak();
    Radio(writer, "limitArchiveType", "count", L("Only keep "), "limitArchiveTypeID2", limitClick, kind == "count",
          false);
    writer.WriteTextInput("LimitArchiveCount", 5, parameters.GetValueOrEmpty("LimitArchiveCount"),
                          "LimitArchiveCountID");
    writer.WriteText(Html::Literal(" ") + writer.Escaped(L("entries")));
    writer.WriteLineBreak();
    writer.EndDiv();
    writer.EndDiv();
    writer.WriteLineBreak();
}

}  // namespace

void PrintActivityActionsSection(WebReportsHTML& writer, JavaScriptIncludeList& /*scripts*/,
                                 WebReportsDataContext& context, const URLParameters& parameters,
                                 const URLParameters& pageParameters, const std::string& userName, bool editSeveral) {
    EmailInputValues email{parameters.GetValueOrEmpty("EmailText"), parameters.GetValueOrEmpty("EmailFrom"),
                           parameters.GetValueOrEmpty("EmailSubject"), parameters.GetValueOrEmpty("EmailDoc")};
    if (email.subject.empty()) email.subject = L("[VNT System] Report Notification");
    if (email.from.empty()) email.from = userName;
    StartSectionBox(writer, "Activity Actions:");

    URLParameters addressBook = pageParameters;
    const std::string lastPage = addressBook.TakeValueOrEmpty("page");
    addressBook.AddValue("page", "AddressBook");
    addressBook.AddValue("lastPage", lastPage);
    const std::string query = BuildURLQuery(addressBook, context);

    if (editSeveral)
        EditCheckbox(writer, L("Edit email options"), "editEmail", "editEmailID",
                     "ConditionalDisable( 'editEmailID' );EmailJS();");
    writer.WriteCheckboxWithOnClick(
        LocalizeHtmlWithTwoArguments("Email [ <a href=\"{x}?{y}\">Edit</a> ]", Html::Literal("/webreports"),
                                     writer.EscapedAttribute(query)),
        "ScheduleEmail", "1", "ScheduleEmailID", Flag(parameters, "ScheduleEmail", false), "EmailJS()");
    writer.WriteLineBreak();
    writer.StartDiv("class=\"wr_tabbedDiv wr_sectionDiv\"");
    WriteActivityEmailInputs(writer, context, userName, email, editSeveral);
    if (!editSeveral) {
        const std::pair<const char*, const char*> boxes[] = {{"includeReportText", "Include report output"},
                                                             {"includeCurrentLink", "Include link to current report"},
                                                             {"includeArchiveLink", "Include link to archive report"}};
        for (const auto& [name, label] : boxes) {
            const bool fallback = std::string_view(name) == "includeReportText";
            writer.WriteCheckboxWithOnClick(writer.Escaped(L(label)), name, "1", std::string(name) + "ID",
                                            Flag(parameters, name, fallback), "");
            writer.WriteLineBreak();
        }
    }
    writer.EndDiv();
    writer.WriteLineBreak();

    if (!editSeveral) WriteArchiveInputs(writer, parameters);

    const Html customLabel = writer.Escaped(L("Customized Executable"));
    if (editSeveral)
        EditCheckbox(writer, L("Edit Customized Executable"), "editCustomizedAction", "editCustomizedActionID",
                     "ConditionalDisable( 'editCustomizedActionID' );");
    writer.WriteCheckboxWithOnClick(customLabel, "CustomizedAction", "1", "CustomizedAction1",
                                    Flag(parameters, "CustomizedAction", false),
                                    "ConditionalDisable( 'CustomizedAction1' );");
    writer.WriteLineBreak();
    writer.StartDiv("class=\"wr_tabbedDiv wr_sectionDiv\"");
    WriteCustomProgramInputs(writer, parameters.GetValueOrEmpty("CustomizedExe1"),
                             parameters.GetValueOrEmpty("CustomizedArgs"));
    writer.EndDiv();
    writer.WriteLineBreak();
    writer.EndDiv();
}

std::string MakeEvalRelevanceScript() {
    return "function OpenEvalRelevanceWindow() {\n"
           "\tvar expression = document.getElementById('relevanceTextID').value;\n"
           "\tOpenNewWindow('page=EvaluateRelevance&SimpleOutput=1', 'evalRelevanceWindow', 570, 300, "
           "'scrollbars=yes');\n"
           "\tdocument.TestRelevanceForm.expr.value = expression;\n"
           "\tdocument.TestRelevanceForm.submit();\n"
           "}\n";
}

std::string MakeArchiveFolderNameScripts() {
    return "function CleanFileName( filename ) {\n"
           "\treturn filename.replace(/[\\\\\\/:*?\"<>|]/g, '_');\n"
           "}\n"
           "function FindGoodName( nameToTry ) {\n"
           "\tvar counter = 0;\n"
           "\tvar candidate = nameToTry;\n"
           "\twhile (archiveFolderArray[candidate.toLowerCase()] == 1) {\n"
           "\t\tcandidate = nameToTry + '_' + counter;\n"
           "\t\tif (candidate.length > 127) candidate = candidate.substring(candidate.length - 127, 127);\n"
           "\t\tcounter++;\n"
           "\t}\n"
           "\treturn candidate;\n"
           "}\n"
           "function LoadDefaultFolder( selectID, textInputID ) {\n"
           "\tvar input = document.getElementById(textInputID);\n"
           "\tif (!input) return;\n"
           "\tvar type = document.getElementById('ScheduleTypeID');\n"
           "\tif (type && type.options.length > 1 && type.options[1].selected) {\n"
           "\t\tinput.value = FindGoodName('Overview');\n"
           "\t\treturn;\n"
           "\t}\n"
           "\tvar select = document.getElementById(selectID);\n"
           "\tif (!select) return;\n"
           "\tfor (var i = 0; i < select.options.length; i++) {\n"
           "\t\tif (select.options[i].selected) input.value = FindGoodName(CleanFileName(select.options[i].value));\n"
           "\t}\n"
           "}\n";
}

std::string MakeActivityReportKey(WebReportsDataContext& context, const WebReport& report) {
    return MakeStoredReportKey(context, report.id);
}

std::string MakeReportChooserScript(WebReportsDataContext& context, const std::vector<WebReport>& shared,
                                    const std::vector<WebReport>& own) {
    std::string script = "var reportArray = new Array();\n";
    std::size_t counter = 0;
    const auto append = [&](const std::vector<WebReport>& reports, bool sharedList) {
        for (const WebReport& report : reports) {
            std::string text;
            if (report.id.Site)
                text = LocalizeTextWithTwoArguments("{reportname} ({sitename})", report.name,
                                                    context.GetSiteDisplayName(*report.id.Site));
            else if (sharedList)
                text = LocalizeTextWithTwoArguments("{reportname} ({username})", report.name, report.username);
            else
                text = LocalizeTextWithArgument("{reportname} (private)", report.name);
            script += "reportArray[" + std::to_string(counter++) + "] = new Array( '" +
                      HTMLWriter::EscapeScriptString(MakeActivityReportKey(context, report)) + "', '" +
                      HTMLWriter::EscapeScriptString(text) + "' );\n";
        }
    };
    append(shared, true);
    append(own, false);
    return script;
}

std::string& MakeArchiveFolderArrayScript(std::string& script, const std::vector<std::string>& folders) {
    script += "var archiveFolderArray = new Array();\n";
    for (std::string name : folders) {
        if (!ArchiveFolderExists(name)) continue;
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        script += "archiveFolderArray[ '" + HTMLWriter::EscapeScriptString(name) + "' ] = 1;\n";
    }
    return script;
}
