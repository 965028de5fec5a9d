/*
 * Builds the pieces report pages share on top of HTMLWriter, and the links that lead from one
 * report to another. A page picks its output mode from the request first, because later calls
 * depend on it: CSV, for example, gets no result count and no page tail. The response head, title
 * and content follow, and EndReportPage closes what is still open. Striped tables keep their row
 * counter and cell classes in the writer itself, so they hold state for one table at a time.
 */
#include "WebReports/Html/WebReportsHTML.h"

#include "Sharewell/CodePage/TextConversion.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Configuration/WebReportsConfiguration.h"
#include "WebReports/Html/ResultPager.h"
#include "WebReports/Request/Cookies.h"
#include "WebReports/Request/ObjectIdentifiers.h"
#include "WebReports/Request/URLParameters.h"
#include "WebReports/Text/DateTimeTexts.h"

namespace {

// An exception from the configuration becomes a fixed path, so the page can still link a style
// sheet. The fallback ends in a slash because the file name is appended directly.
std::string StylesURL() {
    try {
        return WebReportsConfiguration::Instance().GetStylesURL();
    } catch (...) {
        return "/css/vntreports/ENU/";
    }
}

// If the shared instance throws, a default-constructed configuration supplies the version instead.
std::string VersionText() {
    try {
        return WebReportsConfiguration::Instance().GetVersion();
    } catch (...) {
        return WebReportsConfiguration().GetVersion();
    }
}

// "/webreports?page=<page>&<parts>[&<extra>]"
std::string PageAddress(std::string_view page, std::initializer_list<URLParameter> parameters, std::string_view extra) {
    // The page name and extra are joined as they stand; only the parameters go through
    // ToQueryPart. So extra must be finished query text without a leading "&".
    std::string address = "/webreports?page=" + std::string(page);
    for (const URLParameter& parameter : parameters) address += "&" + parameter.ToQueryPart();
    if (!extra.empty()) address += "&" + std::string(extra);
    return address;
}

std::string ObjectLink(HTMLOutputMode mode, std::string_view page, const char* parameterName,
                       std::string_view identifier, std::string_view extra, std::string_view text) {
    const std::string address =
        PageAddress(page, {URLParameter::WithValue(parameterName, std::string(identifier))}, extra);
    // The last argument asks for escaping, so callers pass plain text here, not markup.
    return HTMLWriter::MakeLink(mode, address, text, "", true);
}

}  // namespace

std::string MakeObjectPageAddress(std::string_view page, const char* parameterName, std::string_view identifier) {
    // The "&" in the result is a plain character, not an HTML entity, which matters when the
    // address is put into markup by hand.
    return PageAddress(page, {URLParameter::WithValue(parameterName, std::string(identifier))}, {});
}

void WebReportsHTML::SetOutputModeFromParameters(const URLParameters& parameters) {
    // All four flags are read before one is tested, so an exception from a later flag is raised
    // even when an earlier one would have settled the mode. With both PrintableVersion and
    // ExportCSV true, printable wins.
    const bool printable = parameters.GetBoolOrDefault("PrintableVersion", false);
    const bool csv = parameters.GetBoolOrDefault("ExportCSV", false);
    const bool enlarge = parameters.GetBoolOrDefault("Enlarge", false);
    const bool simple = parameters.GetBoolOrDefault("SimpleOutput", false);
    if (printable)
        SetOutputMode(kOutputPrintable);
    else if (csv)
        SetOutputMode(kOutputCSV);
    else if (enlarge || simple)
        SetOutputMode(kOutputSimple);
    else
        SetOutputMode(kOutputNormal);
}

void WebReportsHTML::WriteHTMLResponseHead() {
    if (!GetOmitHTTPHead()) WriteHTTPHead("text/html", "");
}

void WebReportsHTML::WriteResponseHead(const CookieJar& cookies, std::string_view contentType) {
    // Without an HTTP head there is nowhere to put Set-Cookie lines, so waiting cookies are not
    // sent in that case.
    if (GetOmitHTTPHead()) return;
    WriteHTTPHead(contentType, cookies.HasCookiesToSet() ? cookies.SetCookieHeaders() : std::string());
}

void WebReportsHTML::StartReportsForm(std::string_view method, std::string_view name, std::string_view target,
                                      std::string_view attributes) {
    StartForm("/webreports", method, name, target, attributes);
}

void WebReportsHTML::WriteHiddenRequestParameters(const URLParameters& parameters) {
    // A parameter with three values gives three inputs of the same name, so the posted form
    // repeats the request's values in full.
    for (const auto& [name, parameter] : parameters.GetAll()) {
        if (URLParameters::IsLoginParameter(name)) continue;
        for (const std::string& value : parameter.GetValues()) WriteHiddenInput(name, value);
    }
}

void WebReportsHTML::WriteRedirectPage(std::string_view formName, const URLParameters& parameters) {
    // The other modes get nothing at all, not even a response head.
    if (!IsNormal()) return;
    WriteHTMLResponseHead();
    // The link shows the parameters in its address, so the login ones are removed from a copy
    // first. The form below can take the original, because WriteHiddenRequestParameters skips them
    // itself.
    URLParameters shown = parameters;
    shown.RemoveLoginParameters();
    const std::string address = "webreports/?" + shown.ToQueryString();
    // The two arguments are markup placed around the translated words, so the sentence is written
    // without escaping and the address has to be escaped separately for its attribute.
    WriteText(LocalizeTextWithTwoArguments("If you are not automatically redirected, {beginHref}click here{endHref}.",
                                           "<a href=\"" + EscapeAttribute(address) + "\">", "</a>"));
    StartAutoSubmitBody(formName);
    StartReportsForm("", EncodeIdentifier(formName), "", "");
    WriteHiddenRequestParameters(parameters);
    EndForm();
    EndAutoSubmitBody();
}

void WebReportsHTML::WriteTitleAndStylesheets(std::string_view extraStylesheetURL, std::string_view subtitle) {
    // Outside the open head the call does nothing, so it must come before the body is started.
    if (GetDocumentPhase() != kInHead) return;
    std::string title = LocalizeText("Web Reports");
    if (!subtitle.empty()) title = std::string(subtitle) + " - " + title;
    WriteTitle(EscapeText(title, false, true));
    // The extra style sheet is linked first, so where rules are equally specific those of
    // reports.css take precedence.
    if (!extraStylesheetURL.empty()) WriteStylesheetLink(extraStylesheetURL);
    WriteStylesheetLink(StylesURL() + "reports.css");
}

void WebReportsHTML::WriteRedText(std::string_view text) {
    WriteText("<font color=\"red\">");
    // Only the text is escaped; the font tags around it go out as markup.
    WriteEscapedText(text);
    WriteText("</font>");
}

void WebReportsHTML::WriteRedTextLine(std::string_view text) {
    // An empty text gives neither tags nor a line break, so an optional message can be passed
    // unchecked.
    if (text.empty()) return;
    WriteRedText(text);
    WriteLineBreak();
}

void WebReportsHTML::WriteErrorBox(std::string_view markup) {
    // Empty markup leaves no empty box on the page. Other markup is written as given, so plain
    // text in it must be escaped by the caller.
    if (markup.empty()) return;
    StartDiv("class=\"wr_errorbox\"");
    WriteText(markup);
    EndDiv();
}

void WebReportsHTML::WriteSuccessBox(std::string_view markup) {
    if (markup.empty()) return;
    StartDiv("class=\"wr_successbox\"");
    WriteText(markup);
    EndDiv();
}

void WebReportsHTML::StartStripedTable(std::string_view attributes, std::string_view oddClass,
                                       std::string_view evenClass) {
    // Each table starts again with the odd class. A striped table nested in a cell overwrites the
    // counter and classes of the outer one, which changes the stripes of the outer table's
    // remaining rows.
    stripeRow_ = 0;
    oddRowClass_ = oddClass.empty() ? "wr_oddRowCell" : std::string(oddClass);
    evenRowClass_ = evenClass.empty() ? "wr_evenRowCell" : std::string(evenClass);
    StartTable(attributes);
}

void WebReportsHTML::StartStripedRow(std::string_view attributes) {
    // Counting happens before the row's cells, so the first row is number 1 and all cells of a row
    // share its class.
    ++stripeRow_;
    StartRow(attributes);
}

void WebReportsHTML::StartStripedCell(std::string_view attributes) {
    // Row 1 takes the odd class and row 2 the even one; a cell started before the first striped
    // row sees 0 and takes the even class.
    const std::string& cellClass = stripeRow_ % 2 == 1 ? oddRowClass_ : evenRowClass_;
    // The attributes follow a class that is already set, so they should not bring their own: HTML
    // keeps only the first of two equal attributes.
    StartCell(" class=\"" + cellClass + "\" " + std::string(attributes));
}

void WebReportsHTML::WriteStripedCell(std::string_view markup, std::string_view attributes) {
    StartStripedCell(attributes);
    WriteText(markup);
    EndCell();
}

void WebReportsHTML::WriteStripedNumberCell(std::uint32_t number, std::string_view attributes) {
    WriteStripedCell(std::to_string(number), attributes);
}

void WebReportsHTML::WriteResultCount(const ResultPager& pager, std::string_view singularItem,
                                      std::string_view pluralItem, bool hideRange, std::string_view rangeText) {
    if (IsCSV()) return;
    const std::int32_t total = pager.GetTotal();
    // This text opens a parenthesis that each branch below has to close; a rangeText given by the
    // caller must therefore end with its own ")".
    std::string text = LocalizeTextWithNumberAndText("({results} {item} found. ", static_cast<std::uint32_t>(total),
                                                     total == 1 ? singularItem : pluralItem);
    // This case comes first, so hideRange also suppresses a rangeText.
    if (total == 0 || hideRange) {
        text += ")";
    } else if (pager.IsShowAll() && rangeText.empty()) {
        text += LocalizeText("Displaying all results)");
    } else if (!rangeText.empty()) {
        // A given rangeText replaces the pager's range, even when all results are shown.
        text += rangeText;
    } else {
        FormatString range("Displaying {item} {start}-{end})");
        // The first index counts from zero and the end index is one past the last row: 20 and 40
        // print as 21-40. With 20 and 21 a single row is shown, so the singular name is used. The
        // arguments are bound in the order of the placeholders.
        range.BindArgument(
            ConvertAnsiToUTF8(pager.GetFirstIndex() + 1 == pager.GetEndIndex() ? singularItem : pluralItem));
        range.BindArgument(FormatUnsignedNumber(0, static_cast<std::uint32_t>(pager.GetFirstIndex() + 1)));
        range.BindArgument(FormatUnsignedNumber(0, static_cast<std::uint32_t>(pager.GetEndIndex())));
        text += FormatToText(range);
    }
    WriteText(text, kStyleItalic);
}

std::string WebReportsHTML::MakeQueryLink(std::string_view text, std::string_view queryText,
                                          std::string_view attributes, bool escapeText) const {
    const std::string shown = text.empty() ? LocalizeText("<no value>") : std::string(text);
    // The placeholder contains angle brackets, so it is escaped even when the caller passes markup
    // and turns escaping off.
    return MakeLink("/webreports?" + std::string(queryText), shown, attributes, escapeText || text.empty());
}

std::string WebReportsHTML::MakeParametersLink(std::string_view text, const URLParameters& parameters,
                                               std::string_view attributes, bool escapeText) const {
    return MakeQueryLink(text, parameters.ToQueryString(), attributes, escapeText);
}

void WebReportsHTML::EndReportPage() {
    if (IsCSV()) return;
    // Printable and simple pages have no header bar to show the version, so it is printed at the
    // end together with the time.
    if (!IsNormal()) {
        WriteLineBreak();
        WriteEscapedTextLine(
            LocalizeTextWithArgument("Generated on {time}", FormatLongLocalDateTime(CurrentTimeInSeconds())));
        WriteEscapedTextLine(LocalizeTextWithArgument("Version {version}", VersionText()));
    }
    // Counting the member itself down to zero means that a second call closes no division again.
    for (; openFrameDivisions_ > 0; --openFrameDivisions_) EndDiv();
    EndDocument();
}

void WebReportsHTML::EndDocument() {
    // Only what was opened is closed: a page that stopped in its head gets no body end. The
    // comparisons rely on the phases being numbered in document order.
    if (GetDocumentPhase() >= kInBody) EndBody();
    if (GetDocumentPhase() >= kInHTML) EndHTML();
}

// ---- Links ----

std::string MakeComputerLink(HTMLOutputMode mode, std::string_view databaseName, std::uint32_t computerID,
                             std::string_view extra, std::string_view text) {
    // Despite its name, the ComputerName parameter carries the identifier made from the database
    // name and computer ID.
    return ObjectLink(mode, "SingleComputerReport", "ComputerName", MakeObjectIdentifier(databaseName, computerID),
                      extra, text);
}

std::string MakeTaskLink(HTMLOutputMode mode, std::string_view extra, std::string_view siteName, std::uint32_t id,
                         std::string_view text) {
    // Both extra and siteName are string views, so swapping them compiles but gives a wrong
    // address.
    return ObjectLink(mode, "SingleTaskReport", "TaskID", MakeObjectIdentifier(siteName, id), extra, text);
}

std::string MakeBaselineLink(HTMLOutputMode mode, std::string_view extra, std::string_view siteName, std::uint32_t id,
                             std::string_view text) {
    return ObjectLink(mode, "SingleBaselineReport", "BaselineID", MakeObjectIdentifier(siteName, id), extra, text);
}

std::string MakePatchelLink(HTMLOutputMode mode, std::string_view extra, std::string_view siteName, std::uint32_t id,
                            std::string_view text) {
    return ObjectLink(mode, "SinglePatchelReport", "PatchelID", MakeObjectIdentifier(siteName, id), extra, text);
}

std::string MakeOperatorLink(HTMLOutputMode mode, std::string_view extra, std::string_view databaseName,
                             std::string_view operatorName, std::string_view text) {
    // Operators are identified by name, not number: database "Main" and operator "jo" give
    // "Main/jo".
    return ObjectLink(mode, "SingleOperatorReport", "OperatorID",
                      std::string(databaseName) + "/" + std::string(operatorName), extra, text);
}

std::string MakeActionLink(HTMLOutputMode mode, std::string_view extra, std::string_view databaseName,
                           std::uint32_t actionID, std::string_view text) {
    // Kept in a local because the shown text may be a view into it, which must stay valid during
    // the call. Action 57 with an empty text is shown as "57".
    const std::string number = std::to_string(actionID);
    return ObjectLink(mode, "SingleActionReport", "ActionID", std::string(databaseName) + "/" + number, extra,
                      text.empty() ? std::string_view(number) : text);
}

std::string MakeAssetLink(HTMLOutputMode mode, std::string_view extra, std::string_view assetID,
                          std::string_view text) {
    return ObjectLink(mode, "SingleUnmanagedAssetReport", "AssetID", assetID, extra, text);
}

std::string MakeRelevantComputersLink(HTMLOutputMode mode, std::string_view extra, std::string_view siteName,
                                      std::uint32_t id, std::uint32_t count) {
    // The count is only the shown text; the address does not carry it.
    return ObjectLink(mode, "RelevantComputerListReport", "Patchel", MakeObjectIdentifier(siteName, id), extra,
                      std::to_string(count));
}

std::string MakeRemediatedComputersLink(HTMLOutputMode mode, std::string_view extra, std::string_view siteName,
                                        std::uint32_t id, std::uint32_t count) {
    return ObjectLink(mode, "RemediatedComputerListReport", "Patchel", MakeObjectIdentifier(siteName, id), extra,
                      std::to_string(count));
}

std::string MakeOpenActionsLink(HTMLOutputMode mode, std::string_view extra, std::string_view siteName,
                                std::uint32_t id, std::uint32_t count) {
    return ObjectLink(mode, "OpenActionsOnPatchel", "Patchel", MakeObjectIdentifier(siteName, id), extra,
                      std::to_string(count));
}

std::string MakeScheduledActivityLink(HTMLOutputMode mode, std::string_view extra, std::int32_t activityNumber,
                                      std::string_view text) {
    const std::string number = std::to_string(activityNumber);
    // The number alone is the identifier, with no database or site in front.
    return ObjectLink(mode, "SingleScheduledActivity", "ScheduledID", number, extra,
                      text.empty() ? std::string_view(number) : text);
}

std::string MakeReportsLink(HTMLOutputMode mode, std::string_view queryText, std::string_view text) {
    // Works like MakeQueryLink but takes the mode as an argument, so it needs no writer, and it
    // always asks for escaping.
    const std::string shown = text.empty() ? LocalizeText("<no value>") : std::string(text);
    return HTMLWriter::MakeLink(mode, "/webreports?" + std::string(queryText), shown, "", true);
}
