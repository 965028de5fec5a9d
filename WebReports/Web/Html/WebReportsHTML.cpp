/*
 * Adds the conventions of the report pages to the HTML writer: output mode, response head, message
 * boxes, striped tables, result counts, form-posting links and the end of the page.
 * SetOutputModeFromParameters has to run before the output that depends on the mode, since many
 * methods write less or nothing in some modes. Between calls the object remembers the current
 * stripe, the hidden forms already written and the number of open frame divisions. GetLinkForm
 * writes into the page at once, while the link methods return markup that the caller places later.
 */
#include "WebReports/Web/Html/WebReportsHTML.h"

#include <algorithm>

#include "Sharewell/CodePage/TextConversion.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Request/Cookies.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Base/Text/DebugLog.h"
#include "WebReports/Web/Html/ResultPager.h"

namespace {

std::string StylesURL() {
    try {
        return WebReportsConfiguration::Instance().GetStylesURL();
    } catch (...) {
        // Ends in a slash because WriteTitleAndStylesheets appends the file name directly; a
        // configured address has to do the same.
        return "/css/vntreports/ENU/";
    }
}

std::string VersionText() {
    try {
        return WebReportsConfiguration::Instance().GetVersion();
    } catch (...) {
        // Without a usable shared instance, a newly constructed configuration supplies the
        // version, so the page can still end with one.
        return WebReportsConfiguration().GetVersion();
    }
}

}  // namespace

void WebReportsHTML::SetOutputModeFromParameters(const URLParameters& parameters) {
    const bool printable = parameters.GetBoolOrDefault("PrintableVersion", false);
    const bool csv = parameters.GetBoolOrDefault("ExportCSV", false);
    const bool enlarge = parameters.GetBoolOrDefault("Enlarge", false);
    const bool simple = parameters.GetBoolOrDefault("SimpleOutput", false);
    // When several flags are set the first match wins: PrintableVersion with ExportCSV gives
    // printable output. With none set the mode goes back to normal, replacing an earlier one.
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
    if (GetOmitHTTPHead()) return;
    // Cookies travel in the head, so they must be in the jar before this call; when the head is
    // omitted they are not sent.
    WriteHTTPHead(contentType, cookies.HasCookiesToSet() ? cookies.SetCookieHeaders() : std::string());
}

void WebReportsHTML::StartReportsForm(std::string_view method, std::string_view name, std::string_view target,
                                      const HtmlAttributes& attributes) {
    StartForm("/webreports", method, name, target, attributes);
}

void WebReportsHTML::WriteHiddenRequestParameters(const URLParameters& parameters) {
    for (const auto& [name, parameter] : parameters.GetAll()) {
        // Login parameters are left out so that they do not end up in the source of the page.
        if (URLParameters::IsLoginParameter(name)) continue;
        // One input per value, so a parameter with three values is posted three times under the
        // same name.
        for (const std::string& value : parameter.GetValues()) WriteHiddenInput(name, value);
    }
}

void WebReportsHTML::WriteRedirectPage(std::string_view formName, const URLParameters& parameters) {
    // Outside the normal mode nothing is written, not even the response head.
    if (!IsNormal()) return;
    WriteHTMLResponseHead();
    // The address is visible in the link, so it is built from a copy without the login parameters.
    // The form below can take the original, because WriteHiddenRequestParameters skips them
    // itself.
    URLParameters shown = parameters;
    shown.RemoveLoginParameters();
    const std::string address = "webreports/?" + shown.ToQueryString();
    WriteText(WriterMarkup(
        LocalizeTextWithTwoArguments("If you are not automatically redirected, {beginHref}click here{endHref}.",
                                     "<a href=\"" + EscapeAttribute(address) + "\">", "</a>")));
    StartAutoSubmitBody(formName);
    StartReportsForm("", EncodeIdentifier(formName), "", "");
    WriteHiddenRequestParameters(parameters);
    EndForm();
    EndAutoSubmitBody();
}

void WebReportsHTML::WriteTitleAndStylesheets(std::string_view extraStylesheetURL, std::string_view subtitle) {
    // Does nothing outside the head, so call it after the head is started and before the body.
    if (GetDocumentPhase() != kInHead) return;
    std::string title = LocalizeText("Web Reports");
    if (!subtitle.empty()) title = std::string(subtitle) + " - " + title;
    WriteTitle(Escaped(title, false).Markup());
    if (!extraStylesheetURL.empty()) WriteStylesheetLink(extraStylesheetURL);
    // Comes after the extra stylesheet, so where two rules have equal weight the one in
    // reports.css wins.
    WriteStylesheetLink(StylesURL() + "reports.css");
}

void WebReportsHTML::WriteRedText(std::string_view text) {
    WriteText(Html::Literal("<font color=\"red\">") + Escaped(text) + Html::Literal("</font>"));
}

void WebReportsHTML::WriteRedTextLine(std::string_view text) {
    // An empty text leaves out the line break too, so callers can pass a message without testing
    // it.
    if (text.empty()) return;
    WriteRedText(text);
    WriteLineBreak();
}

// Takes markup, so plain text has to be escaped before it comes here. Empty markup draws no empty
// box; the success and warning boxes work alike.
void WebReportsHTML::WriteErrorBox(const Html& markup) {
    if (markup.IsEmpty()) return;
    StartDiv("class=\"wr_errorbox\"");
    WriteText(markup);
    EndDiv();
}

void WebReportsHTML::WriteSuccessBox(const Html& markup) {
    if (markup.IsEmpty()) return;
    StartDiv("class=\"wr_successbox\"");
    WriteText(markup);
    EndDiv();
}

void WebReportsHTML::WriteWarningBox(const Html& markup) {
    if (markup.IsEmpty()) return;
    StartDiv("class=\"wr_warningbox\"");
    WriteText(markup);
    EndDiv();
}

void WebReportsHTML::WriteDateRange(const Html& startText, const Html& endText) {
    Html message;
    if (!startText.IsEmpty() && !endText.IsEmpty())
        message = LocalizeHtmlWithTwoArguments("From {startTime} to {endTime}", startText, endText);
    else if (!startText.IsEmpty())
        message = LocalizeHtmlWithArgument("From {startTime}", startText);
    else if (!endText.IsEmpty())
        message = LocalizeHtmlWithArgument("To {endTime}", endText);
    // With both ends empty the message stays empty and no heading appears.
    if (!message.IsEmpty()) WriteHeading4(message);
}

void WebReportsHTML::StartStripedTable(const HtmlAttributes& attributes, std::string_view oddClass,
                                       std::string_view evenClass) {
    // Restarts the count, so the first row is odd. The writer holds one counter and one pair of
    // classes, so a striped table started inside another takes over the striping of the outer one.
    stripeRow_ = 0;
    oddRowClass_ = oddClass.empty() ? "wr_oddRowCell" : std::string(oddClass);
    evenRowClass_ = evenClass.empty() ? "wr_evenRowCell" : std::string(evenClass);
    StartTable(attributes);
}

void WebReportsHTML::StartStripedRow(const HtmlAttributes& attributes) {
    // Counts before the cells are opened. A row opened with plain StartRow does not count, and
    // striped cells in it keep the class of the row before.
    ++stripeRow_;
    StartRow(attributes);
}

void WebReportsHTML::StartStripedCell(const HtmlAttributes& attributes) {
    const std::string& cellClass = stripeRow_ % 2 == 1 ? oddRowClass_ : evenRowClass_;
    // The class comes first, and browsers keep the first of two attributes with the same name, so
    // a class inside attributes has no effect.
    StartCell(" " + HtmlAttributes::Value("class", cellClass) + " " + attributes);
}

void WebReportsHTML::WriteStripedCell(const Html& markup, const HtmlAttributes& attributes) {
    StartStripedCell(attributes);
    WriteText(markup);
    EndCell();
}

void WebReportsHTML::WriteStripedNumberCell(std::uint32_t number, const HtmlAttributes& attributes) {
    WriteStripedCell(Html::Number(number), attributes);
}

void WebReportsHTML::WriteColumnWidths(int columnCount) {
    // The test for less than one column also guards the division below.
    if (IsCSV() || columnCount < 1) return;
    // Writes one column more than columnCount, a leading one of 1%. For 5 columns narrow is 15, so
    // the widths are 1, 39 and four times 15; for 10 columns narrow is 7, giving 1, 36 and nine
    // times 7. Both add up to 100.
    const int narrow = std::min(75 / columnCount, 15);
    std::string columns = "<col width=1%><col width=" + std::to_string(99 - narrow * (columnCount - 1)) + "%>";
    for (int i = 1; i < columnCount; ++i) columns += "<col width=" + std::to_string(narrow) + "%>";
    WriteText(WriterMarkup(columns));
}

void WebReportsHTML::WriteSpacerRow() {
    StartRow("");
    WriteCell(Spaces(1), "");
    EndRow();
}

void WebReportsHTML::WriteLabelValueRow(const Html& label, const Html& value) {
    StartRow("");
    StartCell("");
    WriteText(label, kStyleBold);
    EndCell();
    WriteCell(value, "");
    EndRow();
}

void WebReportsHTML::WriteLabelValueTable(const std::vector<std::pair<std::string, std::string>>& pairs) {
    StartTable("");
    // Escapes here because WriteLabelValueRow takes markup and writes it as it is.
    for (const auto& [label, value] : pairs) WriteLabelValueRow(Escaped(label), Escaped(value));
    EndTable();
}

void WebReportsHTML::WriteResultCountLine(std::int32_t total, std::string_view singularItem,
                                          std::string_view pluralItem, std::int32_t firstIndex, std::int32_t endIndex,
                                          bool hideRange, bool showAll, std::string_view rangeText) {
    if (IsCSV()) return;
    // Opens a parenthesis that each branch below has to close, so rangeText must bring its own
    // closing one.
    std::string text = LocalizeTextWithNumberAndText("({results} {item} found. ", static_cast<std::uint32_t>(total),
                                                     total == 1 ? singularItem : pluralItem);
    // The order of the branches decides: rangeText is used with hideRange even for zero results,
    // but without hideRange a total of 0 just closes the parenthesis. showAll matters when there
    // is no rangeText.
    if (hideRange && !rangeText.empty()) {
        text += rangeText;
    } else if (total == 0 || hideRange) {
        text += ")";
    } else if (showAll && rangeText.empty()) {
        text += LocalizeText("Displaying all results)");
    } else if (!rangeText.empty()) {
        text += rangeText;
    } else {
        // firstIndex counts from 0 and endIndex is one past the last result, so 20 and 40 read as
        // 21-40. The singular is used when the range holds one result, as with 20 and 21, whatever
        // the total.
        FormatString range("Displaying {item} {start}-{end})");
        range.BindArgument(ConvertAnsiToUTF8(firstIndex + 1 == endIndex ? singularItem : pluralItem));
        range.BindArgument(FormatUnsignedNumber(0, static_cast<std::uint32_t>(firstIndex + 1)));
        range.BindArgument(FormatUnsignedNumber(0, static_cast<std::uint32_t>(endIndex)));
        text += FormatToText(range);
    }
    // Written as markup without escaping, so the item names and rangeText have to be fit for that.
    WriteText(WriterMarkup(text), kStyleItalic);
}

void WebReportsHTML::WriteResultCount(const ResultPager& pager, std::string_view singularItem,
                                      std::string_view pluralItem, bool hideRange, std::string_view rangeText) {
    WriteResultCountLine(pager.GetTotal(), singularItem, pluralItem, pager.GetFirstIndex(), pager.GetEndIndex(),
                         hideRange, pager.IsShowAll(), rangeText);
}

// ---- Links that post a form ----

Html WebReportsHTML::MakeFormSubmitLink(std::string_view formName, std::string_view text,
                                        const HtmlAttributes& attributes, int style) const {
    // A form's submit() called from script does not fire its onsubmit handler, so checks placed
    // there do not run for these links.
    const AttributeScript submit = "document.forms." + AttributeScript::Identifier(formName) + ".submit()";
    return MakeAnchor(HtmlAttributes::ScriptLink(submit) + " " + attributes, ApplyFontStyle(Escaped(text), style));
}

Html WebReportsHTML::MakeFormSubmitLinkOrText(std::string_view formName, std::string_view text,
                                              const HtmlAttributes& attributes, int style) const {
    // An empty text would leave a link with nothing to click, so a placeholder in italics stands
    // in.
    if (text.empty()) {
        text = "<no value>";
        style = kStyleItalic;
    }
    // These outputs get the text alone, without link, attributes or style.
    if (IsCSV() || IsPrintable() || GetOmitHTTPHead()) return Escaped(text);
    return MakeFormSubmitLink(formName, text, attributes, style);
}

std::string WebReportsHTML::GetLinkForm(std::string_view key, const URLParameters& parameters,
                                        std::string_view target) {
    // A known key returns its form's name and writes nothing, so the new parameters and target are
    // ignored. Use a different key whenever they differ.
    const auto found = linkForms_.find(std::string(key));
    if (found != linkForms_.end()) return "wrlink" + std::to_string(found->second);
    const std::int32_t number = nextLinkFormNumber_;
    linkForms_.emplace(std::string(key), number);
    const std::string name = "wrlink" + std::to_string(number);
    // The form lands at the current place in the output. HTML does not allow a form inside a form,
    // so a key must not be used for the first time while another form is open.
    StartReportsForm("", name, target, "class=\"wr_invisible\"");
    WriteHiddenRequestParameters(parameters);
    EndForm();
    ++nextLinkFormNumber_;
    return name;
}

Html WebReportsHTML::MakeHiddenFormLink(std::string_view key, std::string_view text, const URLParameters& parameters,
                                        const HtmlAttributes& attributes, int style) {
    if (text.empty()) {
        text = "<no value>";
        style = kStyleItalic;
    }
    // Tested before GetLinkForm, so these outputs do not receive a hidden form that no link would
    // use.
    if (IsCSV() || IsPrintable() || GetOmitHTTPHead()) return Escaped(text);
    const std::string form = GetLinkForm(key, parameters, "");
    return MakeFormSubmitLink(form, text, attributes, style);
}

Html WebReportsHTML::MakeQueryLink(std::string_view text, std::string_view queryText,
                                   const HtmlAttributes& attributes) const {
    const std::string shown = text.empty() ? LocalizeText("<no value>") : std::string(text);
    // queryText follows the question mark as it stands, so its names and values must be encoded
    // already.
    return MakeLink("/webreports?" + std::string(queryText), shown, attributes);
}

Html WebReportsHTML::MakeParametersLink(std::string_view text, const URLParameters& parameters,
                                        const HtmlAttributes& attributes) const {
    return MakeQueryLink(text, parameters.ToQueryString(), attributes);
}

void WebReportsHTML::EndReportPage() {
    // A page read outside a browser ends with when and by what it was made.
    if (IsPrintable() || IsCSV() || GetOmitHTTPHead()) {
        WriteLineBreak();
        WriteLineBreak();
        // The flag governs the time line alone; the version is written either way.
        if (showGenerationTime_) {
            WriteTextLine(Escaped(
                LocalizeTextWithArgument("Generated on {time}", FormatLongLocalDateTime(CurrentTimeInSeconds()))));
        }
        WriteLineBreak();
        WriteText(WriterMarkup(LocalizeTextWithArgument("Version {version}", VersionText()) + "\n"));
    }
    // The divisions the frame opened: four in the normal page, the simple
    // page's one, none in the printable forms.
    for (; openFrameDivisions_ > 0; --openFrameDivisions_) EndDiv();
    // Has to follow the loop, since the divisions lie inside the body. The loop leaves the count
    // at 0, so a second call would close none again.
    EndDocument();
    LogDebugLine("Ending Report!");
}

void WebReportsHTML::EndDocument() {
    // Closes just what was begun: without a body its end tag is left out, and before the HTML
    // element nothing is written. The comparisons rely on the phases being numbered in the order a
    // document passes through them.
    if (GetDocumentPhase() >= kInBody) EndBody();
    if (GetDocumentPhase() >= kInHTML) EndHTML();
}

void WebReportsHTML::EndThreeDivs() {
    // Does not lower openFrameDivisions_, so use it for divisions outside that count, or
    // EndReportPage closes them again.
    for (int i = 0; i < 3; ++i) EndDiv();
}

void WebReportsHTML::EndTwoDivsAndDocument() {
    EndDiv();
    EndDiv();
    // Unlike EndDocument this does not look at the phase, so the body and the HTML element must
    // both be open.
    EndBody();
    EndHTML();
}

void WebReportsHTML::EndFourDivsAndDocument() {
    // Closes a fixed four, the number the normal page's frame opens, without consulting
    // openFrameDivisions_; the simple page, with one, needs EndReportPage instead.
    for (int i = 0; i < 4; ++i) EndDiv();
    EndBody();
    EndHTML();
}
