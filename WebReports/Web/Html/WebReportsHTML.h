#pragma once
// WebReportsHTML: the writer of every web-reports page, an HTMLWriter with the
// pieces all report pages share: the output mode chosen from the request,
// response heads with the reply's cookies, the reports form with the
// request's parameters as hidden inputs, boxes, striped tables, the redirect
// page, the result-count line and the links between report pages.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "WebReports/Web/Html/HTMLWriter.h"
#include "WebReports/Web/Html/ReportLinks.h"

class CookieJar;
class ResultPager;
class URLParameters;

class WebReportsHTML : public HTMLWriter {
public:
    explicit WebReportsHTML(ClientWriter& output) : HTMLWriter(output) {}

    // 3 when "PrintableVersion" is true, else 1 for "ExportCSV", else 2 for
    // "Enlarge" or "SimpleOutput", else 0 (MoreThanOneURLValue for a flag
    // sent twice).
    void SetOutputModeFromParameters(const URLParameters& parameters);

    // The HTTP head of an HTML answer, unless the page goes into a file.
    void WriteHTMLResponseHead();
    // The same with the reply's Set-Cookie lines and a content type.
    void WriteResponseHead(const CookieJar& cookies, std::string_view contentType);

    // A form that posts to "/webreports" (an empty method gives POST).
    void StartReportsForm(std::string_view method, std::string_view name, std::string_view target,
                          const HtmlAttributes& attributes);
    // One hidden input per value of every parameter except "Username" and
    // "Password".
    void WriteHiddenRequestParameters(const URLParameters& parameters);
    // A page that posts the parameters again through a form the browser
    // submits at once, with a link for browsers without scripts. Normal mode only.
    void WriteRedirectPage(std::string_view formName, const URLParameters& parameters);

    // Title ("<subtitle> - Web Reports", the subtitle plain text, escaped
    // here) and style sheets, while the head is open.
    void WriteTitleAndStylesheets(std::string_view extraStylesheetURL, std::string_view subtitle);
    // The text escaped, in red.
    void WriteRedText(std::string_view text);
    void WriteRedTextLine(std::string_view text);
    // The markup given, in a box of class wr_errorbox, wr_successbox or wr_warningbox.
    void WriteErrorBox(const Html& markup);
    void WriteSuccessBox(const Html& markup);
    // A notice that is no error (a database switched off, activities held).
    void WriteWarningBox(const Html& markup);

    // A heading "From <start> to <end>" (or only one end) in h4; nothing
    // when both are empty.
    void WriteDateRange(const Html& startText, const Html& endText);

    void StartStripedTable(const HtmlAttributes& attributes, std::string_view oddClass, std::string_view evenClass);
    void StartStripedRow(const HtmlAttributes& attributes);
    void StartStripedCell(const HtmlAttributes& attributes);
    void WriteStripedCell(const Html& markup, const HtmlAttributes& attributes);
    void WriteStripedNumberCell(std::uint32_t number, const HtmlAttributes& attributes);
    // "<col width=1%>", one wide column and columnCount - 1 columns of
    // 75 / columnCount percent, at most 15 (columnCount at least 1).
    void WriteColumnWidths(int columnCount);
    // A row of one cell holding one non-breaking space.
    void WriteSpacerRow();
    // The label in bold and the value.
    void WriteLabelValueRow(const Html& label, const Html& value);
    // A table of label and value rows, both escaped.
    void WriteLabelValueTable(const std::vector<std::pair<std::string, std::string>>& pairs);

    // "(<n> <items> found. Displaying ...)" in italics; nothing in CSV. A
    // range text of the caller's replaces the "Displaying" part; with
    // hideRange it ends the line whatever the total, zero too (an analysis
    // value table's "<n> computers counted.)"), else ")" does.
    void WriteResultCountLine(std::int32_t total, std::string_view singularItem, std::string_view pluralItem,
                              std::int32_t firstIndex, std::int32_t endIndex, bool hideRange, bool showAll,
                              std::string_view rangeText);
    void WriteResultCount(const ResultPager& pager, std::string_view singularItem, std::string_view pluralItem,
                          bool hideRange = false, std::string_view rangeText = {});

    // ---- Links that post a form ----
    // "<a href=\"javascript:document.forms.<form>.submit()\" attrs>" around
    // the escaped, styled text (formName is a name this page gave its form,
    // AttributeScript::Identifier).
    Html MakeFormSubmitLink(std::string_view formName, std::string_view text, const HtmlAttributes& attributes,
                            int style) const;
    // The same; "<no value>" in italics for an empty text; only the escaped
    // text where the page is not read in a browser (CSV, printable, a file).
    Html MakeFormSubmitLinkOrText(std::string_view formName, std::string_view text, const HtmlAttributes& attributes,
                                  int style) const;
    // The name ("wrlink" + a number) of the invisible form kept for the key:
    // written here, with the parameters as hidden inputs, the first time the
    // key is used; later calls with the key reuse it and ignore their
    // parameters.
    std::string GetLinkForm(std::string_view key, const URLParameters& parameters, std::string_view target);
    // A link that posts the parameters through the key's invisible form, so
    // that they stay out of the address; the escaped text alone where the
    // page is not read in a browser.
    Html MakeHiddenFormLink(std::string_view key, std::string_view text, const URLParameters& parameters,
                            const HtmlAttributes& attributes, int style);
    // Whether no link form was written for the key yet.
    bool IsNewLinkFormKey(std::string_view key) const { return linkForms_.count(std::string(key)) == 0; }

    // The one-time notice that the page's charts need the browser's scripts:
    // the first chart of a page writes it and clears the flag.
    bool IsFlashNoticePending() const { return flashNoticePending_; }
    void ClearFlashNoticePending() { flashNoticePending_ = false; }

    // A link to "/webreports?" + the query text, escaped; "<no value>" for an
    // empty text.
    Html MakeQueryLink(std::string_view text, std::string_view queryText, const HtmlAttributes& attributes = {}) const;
    Html MakeParametersLink(std::string_view text, const URLParameters& parameters,
                            const HtmlAttributes& attributes = {}) const;

    // The tail of a report page: in the printable and CSV outputs (and a
    // page written into a file) the generation time and the version, then
    // the end of the frame's divisions, the body and the document.
    void EndReportPage();
    void EndDocument();
    void EndThreeDivs();
    void EndTwoDivsAndDocument();
    void EndFourDivsAndDocument();

    // Leaves the generation time out of the page tail: the copy a scheduled
    // run compares with its last run must not change with the time alone.
    void SetShowGenerationTime(bool show) { showGenerationTime_ = show; }

    // The frame's divisions opened by the page start that EndReportPage closes.
    void SetOpenFrameDivisions(int count) { openFrameDivisions_ = count; }

private:
    std::unordered_map<std::string, std::int32_t> linkForms_{100};
    std::int32_t nextLinkFormNumber_ = 0;
    bool flashNoticePending_ = true;
    std::int32_t stripeRow_ = 0;
    std::string oddRowClass_;
    std::string evenRowClass_;
    int openFrameDivisions_ = 0;
    bool showGenerationTime_ = true;
};
