#pragma once
// The links between report pages. Every report page is "/webreports?page=" +
// its name + "&" + its parameters (each URL-encoded by
// URLParameter::ToQueryPart), then "&" + the caller's extra query text when
// that is not empty (the further parameters of the current page, as ready
// query text). Objects are named by identifiers: MakeObjectIdentifier of a
// database or site name and a number (encoded once there and once more in
// the address), or a name, "/" and a number.
//
// The links go through HTMLWriter::MakeLink: the text is escaped, and in CSV
// and printable output the escaped text stands alone. The address builders
// take no writer (the relevance inspectors give expressions the same
// addresses).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "WebReports/Web/Html/HTMLWriter.h"

struct WebReport;
class URLParameter;
class WebReportsHTML;

// ---- Addresses ----
std::string MakeComputerURL(std::string_view extra, std::string_view databaseName, std::uint32_t computerID);
std::string MakeTaskURL(std::string_view extra, std::string_view databaseName, std::uint32_t id);
std::string MakeBaselineURL(std::string_view extra, std::string_view databaseName, std::uint32_t id);
std::string MakePatchelURL(std::string_view extra, std::string_view databaseName, std::uint32_t id);
std::string MakeActionURL(std::string_view extra, std::string_view databaseName, std::uint32_t actionID);
// "/webreports?page=<page>&<parameter>=<identifier>".
std::string MakeObjectPageAddress(std::string_view page, const char* parameterName, std::string_view identifier);

// ---- Links to single objects ----
Html MakeComputerLink(HTMLOutputMode mode, std::string_view databaseName, std::uint32_t computerID,
                      std::string_view extra, std::string_view text);
Html MakeTaskLink(HTMLOutputMode mode, std::string_view extra, std::string_view siteName, std::uint32_t id,
                  std::string_view text);
Html MakeBaselineLink(HTMLOutputMode mode, std::string_view extra, std::string_view siteName, std::uint32_t id,
                      std::string_view text);
Html MakePatchelLink(HTMLOutputMode mode, std::string_view extra, std::string_view siteName, std::uint32_t id,
                     std::string_view text, const HtmlAttributes& attributes = {});
Html MakeOperatorLink(HTMLOutputMode mode, std::string_view extra, std::string_view databaseName,
                      std::string_view operatorName, std::string_view text);
// The action number in decimal when the text is empty.
Html MakeActionLink(HTMLOutputMode mode, std::string_view extra, std::string_view databaseName, std::uint32_t actionID,
                    std::string_view text);
// The asset identifier ("<database>/<number>") as given.
Html MakeAssetLink(HTMLOutputMode mode, std::string_view extra, std::string_view assetID, std::string_view text);
// The activity number in decimal when the text is empty.
Html MakeScheduledActivityLink(HTMLOutputMode mode, std::string_view extra, std::int32_t activityNumber,
                               std::string_view text);

// ---- Counts that lead to lists ----
// The count in decimal, linked to the Patchel's relevant computers,
// remediated computers or open actions ("Patchel" = its object identifier).
Html MakeRelevantComputersLink(HTMLOutputMode mode, std::string_view extra, std::string_view siteName, std::uint32_t id,
                               std::uint32_t count);
Html MakeRemediatedComputersLink(HTMLOutputMode mode, std::string_view extra, std::string_view siteName,
                                 std::uint32_t id, std::uint32_t count);
Html MakeOpenActionsLink(HTMLOutputMode mode, std::string_view extra, std::string_view siteName, std::uint32_t id,
                         std::uint32_t count);

// ---- Property values and analyses ----
// The text a value cell shows for several results: it is never a link.
inline constexpr std::string_view kMultipleResults = "Multiple Results";

// The computers reporting a value of a retrieved property; "Multiple
// Results" comes back as it is.
Html MakeComputersByValueLink(HTMLOutputMode mode, std::string_view text, std::string_view property,
                              std::string_view value, std::string_view extra);
// The retrieved-properties report of a property, drawn as a pie; the
// property text when the text is empty.
Html MakePropertyLink(HTMLOutputMode mode, std::string_view property, std::string_view extra, std::string_view text);

// One property of an analysis: the analysis's site, number and name and the
// property's number within it.
struct AnalysisPropertyReference {
    std::string siteName;
    std::uint32_t number = 0;
    std::string name;
    std::uint32_t propertyNumber = 0;
};
// "AnalysisID" = site name + "/" + number, "AnalysisDB", "AnalysisInteger".
// The analysis's name when the text is empty.
Html MakeAnalysisLink(HTMLOutputMode mode, std::string_view extra, const AnalysisPropertyReference& analysis,
                      std::string_view databaseName, std::string_view text);

// ---- Saved reports ----
// A link report (kind 1) links to its own address; any other to
// "/webreports?page=Report&" + the identifying parameter. The text is the
// report's name.
Html MakeReportLink(HTMLOutputMode mode, const WebReport& report, const URLParameter& idParameter,
                    const HtmlAttributes& attributes);
// A link to "/webreports?" + the query text; "<no value>" for an empty text.
Html MakeReportsLink(HTMLOutputMode mode, std::string_view queryText, std::string_view text);

// ---- Headings of operator lists ----
// "by all Operators" (translated) for no names or an empty one, else "by "
// and the names joined by ", ", in h4 (the names are markup).
void WriteOperatorsHeading(WebReportsHTML& writer, const std::vector<std::string>& operatorNames);
