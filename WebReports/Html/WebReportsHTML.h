#pragma once
// WebReportsHTML: the writer of every web-reports page, an HTMLWriter with the
// pieces all report pages share: the output mode chosen from the request,
// response heads with the reply's cookies, the reports form with the
// request's parameters as hidden inputs, boxes, striped tables, the redirect
// page, the result-count line and the links between report pages.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "WebReports/Html/HTMLWriter.h"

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
                          std::string_view attributes);
    // One hidden input per value of every parameter except "Username" and
    // "Password".
    void WriteHiddenRequestParameters(const URLParameters& parameters);
    // A page that posts the parameters again through a form the browser
    // submits at once, with a link for browsers without scripts. Normal mode only.
    void WriteRedirectPage(std::string_view formName, const URLParameters& parameters);

    // Title ("<subtitle> - Web Reports") and style sheets, while the head is open.
    void WriteTitleAndStylesheets(std::string_view extraStylesheetURL, std::string_view subtitle);
    // The text escaped, in red.
    void WriteRedText(std::string_view text);
    void WriteRedTextLine(std::string_view text);
    // The markup given, in a box of class wr_errorbox or wr_successbox.
    void WriteErrorBox(std::string_view markup);
    void WriteSuccessBox(std::string_view markup);

    void StartStripedTable(std::string_view attributes, std::string_view oddClass, std::string_view evenClass);
    void StartStripedRow(std::string_view attributes);
    void StartStripedCell(std::string_view attributes);
    void WriteStripedCell(std::string_view markup, std::string_view attributes);
    void WriteStripedNumberCell(std::uint32_t number, std::string_view attributes);

    // "(<n> <items> found. Displaying ...)" in italics; nothing in CSV.
    void WriteResultCount(const ResultPager& pager, std::string_view singularItem, std::string_view pluralItem,
                          bool hideRange = false, std::string_view rangeText = {});

    // A link to "/webreports?" + the query text; "<no value>" for an empty text.
    std::string MakeQueryLink(std::string_view text, std::string_view queryText, std::string_view attributes = {},
                              bool escapeText = true) const;
    std::string MakeParametersLink(std::string_view text, const URLParameters& parameters,
                                   std::string_view attributes = {}, bool escapeText = true) const;

    // The tail of a report page (generation time and version), then the end
    // of the frame's divisions, the body and the document.
    void EndReportPage();
    void EndDocument();

    // The frame's divisions opened by the page start that EndReportPage closes.
    void SetOpenFrameDivisions(int count) { openFrameDivisions_ = count; }

private:
    std::int32_t stripeRow_ = 0;
    std::string oddRowClass_;
    std::string evenRowClass_;
    int openFrameDivisions_ = 0;
};

// ---- Links between report pages ----
// Each is "/webreports?page=<page>&<parameters>" (+ "&" + extra when extra is
// not empty), shown through HTMLWriter::MakeLink: the text escaped, only the
// text in CSV and printable output.

// The address alone: "/webreports?page=<page>&<parameter>=<identifier>".
std::string MakeObjectPageAddress(std::string_view page, const char* parameterName, std::string_view identifier);

std::string MakeComputerLink(HTMLOutputMode mode, std::string_view databaseName, std::uint32_t computerID,
                             std::string_view extra, std::string_view text);
std::string MakeTaskLink(HTMLOutputMode mode, std::string_view extra, std::string_view siteName, std::uint32_t id,
                         std::string_view text);
std::string MakeBaselineLink(HTMLOutputMode mode, std::string_view extra, std::string_view siteName, std::uint32_t id,
                             std::string_view text);
std::string MakePatchelLink(HTMLOutputMode mode, std::string_view extra, std::string_view siteName, std::uint32_t id,
                            std::string_view text);
std::string MakeOperatorLink(HTMLOutputMode mode, std::string_view extra, std::string_view databaseName,
                             std::string_view operatorName, std::string_view text);
// The action number in decimal when the text is empty.
std::string MakeActionLink(HTMLOutputMode mode, std::string_view extra, std::string_view databaseName,
                           std::uint32_t actionID, std::string_view text);
std::string MakeAssetLink(HTMLOutputMode mode, std::string_view extra, std::string_view assetID, std::string_view text);
std::string MakeRelevantComputersLink(HTMLOutputMode mode, std::string_view extra, std::string_view siteName,
                                      std::uint32_t id, std::uint32_t count);
std::string MakeRemediatedComputersLink(HTMLOutputMode mode, std::string_view extra, std::string_view siteName,
                                        std::uint32_t id, std::uint32_t count);
std::string MakeOpenActionsLink(HTMLOutputMode mode, std::string_view extra, std::string_view siteName,
                                std::uint32_t id, std::uint32_t count);
// The activity number in decimal when the text is empty.
std::string MakeScheduledActivityLink(HTMLOutputMode mode, std::string_view extra, std::int32_t activityNumber,
                                      std::string_view text);
// A link to "/webreports?" + the query text; "<no value>" for an empty text.
std::string MakeReportsLink(HTMLOutputMode mode, std::string_view queryText, std::string_view text);
