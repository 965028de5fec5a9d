/*
 * Builds the addresses of report pages as strings and turns them into links. Most address builders
 * go through ObjectAddress to PageAddress, and those for analyses through AnalysisAddress, while
 * the functions for saved reports put their addresses together themselves. The link functions add
 * the output mode and the shown text and hand both to HTMLWriter::MakeLink. Nothing is kept
 * between calls, so their order does not matter. WriteOperatorsHeading stands apart: it writes to
 * the page at once instead of returning markup.
 */
#include "WebReports/Web/Html/ReportLinksInternal.h"

#include <initializer_list>

#include "Database/Objects/WebReportRecord.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

// "/webreports?page=<page>&<parts>[&<extra>]"
std::string PageAddress(std::string_view page, std::initializer_list<URLParameter> parameters, std::string_view extra) {
    // The page name and the extra text go in as given and just the parameters pass through
    // ToQueryPart. So page must be a plain name, and extra must come encoded and without a leading
    // "&".
    std::string address = "/webreports?page=" + std::string(page);
    for (const URLParameter& parameter : parameters) address += "&" + parameter.ToQueryPart();
    if (!extra.empty()) address += "&" + std::string(extra);
    return address;
}

// The identifier is taken by value and moved into the parameter, so a string built for the call is
// not copied on the way there.
std::string ObjectAddress(std::string_view page, const char* parameterName, std::string identifier,
                          std::string_view extra) {
    return PageAddress(page, {URLParameter::WithValue(parameterName, std::move(identifier))}, extra);
}

Html Link(HTMLOutputMode mode, const std::string& address, std::string_view text,
          const HtmlAttributes& attributes = {}) {
    return HTMLWriter::MakeLink(mode, address, text, attributes);
}

// Nothing is encoded here: "Site" and 12 give "Site/12", and encoding is left to ToQueryPart when
// the address is put together.
std::string SlashIdentifier(std::string_view text, std::uint32_t number) {
    return std::string(text) + "/" + std::to_string(number);
}

// The leading parameters stand before those of the analysis. They come as a vector because their
// number differs by caller: none from MakeAnalysisLink, two from MakeAnalysisValueLink.
std::string AnalysisAddress(std::string_view page, std::string_view extra, const AnalysisPropertyReference& analysis,
                            std::string_view databaseName, const std::vector<URLParameter>& leading) {
    std::string address = "/webreports?page=" + std::string(page);
    for (const URLParameter& parameter : leading) address += "&" + parameter.ToQueryPart();
    // For site "Site", number 12 and property 3, AnalysisID holds "Site/12" and AnalysisInteger
    // "3". The database needs a parameter of its own because the identifier names the site
    // instead.
    for (const URLParameter& parameter :
         {URLParameter::WithValue("AnalysisID", SlashIdentifier(analysis.siteName, analysis.number)),
          URLParameter::WithValue("AnalysisDB", std::string(databaseName)),
          URLParameter::WithValue("AnalysisInteger", std::to_string(analysis.propertyNumber))}) {
        address += "&" + parameter.ToQueryPart();
    }
    if (!extra.empty()) address += "&" + std::string(extra);
    return address;
}

}  // namespace

// ---- Addresses ----

std::string MakeComputerURL(std::string_view extra, std::string_view databaseName, std::uint32_t computerID) {
    return ObjectAddress("SingleComputerReport", "ComputerName", MakeObjectIdentifier(databaseName, computerID), extra);
}

std::string MakeTaskURL(std::string_view extra, std::string_view databaseName, std::uint32_t id) {
    return ObjectAddress("SingleTaskReport", "TaskID", MakeObjectIdentifier(databaseName, id), extra);
}

std::string MakeBaselineURL(std::string_view extra, std::string_view databaseName, std::uint32_t id) {
    return ObjectAddress("SingleBaselineReport", "BaselineID", MakeObjectIdentifier(databaseName, id), extra);
}

std::string MakePatchelURL(std::string_view extra, std::string_view databaseName, std::uint32_t id) {
    return ObjectAddress("SinglePatchelReport", "PatchelID", MakeObjectIdentifier(databaseName, id), extra);
}

// An operator is identified by name, not by number, so the identifier is joined here: "db" and
// "ann" give "db/ann", not yet encoded.
std::string MakeOperatorURL(std::string_view extra, std::string_view databaseName, std::string_view operatorName) {
    return ObjectAddress("SingleOperatorReport", "OperatorID",
                         std::string(databaseName) + "/" + std::string(operatorName), extra);
}

// Actions and assets use the plain slash form, unlike computers, tasks, baselines and Patchels.
// The result of MakeObjectIdentifier is encoded once more than this form, so one cannot stand in
// for the other.
std::string MakeActionURL(std::string_view extra, std::string_view databaseName, std::uint32_t actionID) {
    return ObjectAddress("SingleActionReport", "ActionID", SlashIdentifier(databaseName, actionID), extra);
}

std::string MakeAssetURL(std::string_view extra, std::string_view databaseName, std::uint32_t assetNumber) {
    return ObjectAddress("SingleUnmanagedAssetReport", "AssetID", SlashIdentifier(databaseName, assetNumber), extra);
}

std::string MakeObjectPageAddress(std::string_view page, const char* parameterName, std::string_view identifier) {
    return ObjectAddress(page, parameterName, std::string(identifier), {});
}

// ---- Links to single objects ----

Html MakeComputerLink(HTMLOutputMode mode, std::string_view databaseName, std::uint32_t computerID,
                      std::string_view extra, std::string_view text) {
    // The extra text comes after the id in this function but first in MakeComputerURL, so the
    // arguments change places here. Extra and database name are both string_views: a swap would
    // still compile and give a wrong address.
    return Link(mode, MakeComputerURL(extra, databaseName, computerID), text);
}

Html MakeTaskLink(HTMLOutputMode mode, std::string_view extra, std::string_view siteName, std::uint32_t id,
                  std::string_view text) {
    return Link(mode, MakeTaskURL(extra, siteName, id), text);
}

Html MakeBaselineLink(HTMLOutputMode mode, std::string_view extra, std::string_view siteName, std::uint32_t id,
                      std::string_view text) {
    return Link(mode, MakeBaselineURL(extra, siteName, id), text);
}

Html MakePatchelLink(HTMLOutputMode mode, std::string_view extra, std::string_view siteName, std::uint32_t id,
                     std::string_view text, const HtmlAttributes& attributes) {
    return Link(mode, MakePatchelURL(extra, siteName, id), text, attributes);
}

Html MakeOperatorLink(HTMLOutputMode mode, std::string_view extra, std::string_view databaseName,
                      std::string_view operatorName, std::string_view text) {
    return Link(mode, MakeOperatorURL(extra, databaseName, operatorName), text);
}

Html MakeActionLink(HTMLOutputMode mode, std::string_view extra, std::string_view databaseName, std::uint32_t actionID,
                    std::string_view text) {
    // A named string, because the fallback text is a view into it that has to stay valid until
    // Link returns.
    const std::string number = std::to_string(actionID);
    return Link(mode, MakeActionURL(extra, databaseName, actionID), text.empty() ? std::string_view(number) : text);
}

// Takes the identifier ready made, where MakeAssetURL joins it from name and number. Page and
// parameter name must stay the same in both, or the two would lead to different places.
Html MakeAssetLink(HTMLOutputMode mode, std::string_view extra, std::string_view assetID, std::string_view text) {
    return Link(mode, ObjectAddress("SingleUnmanagedAssetReport", "AssetID", std::string(assetID), extra), text);
}

Html MakeScheduledActivityLink(HTMLOutputMode mode, std::string_view extra, std::int32_t activityNumber,
                               std::string_view text) {
    // Serves as the identifier and as the fallback text. The number is signed, so -1 would appear
    // as "-1" in both.
    const std::string number = std::to_string(activityNumber);
    return Link(mode, ObjectAddress("SingleScheduledActivity", "ScheduledID", number, extra),
                text.empty() ? std::string_view(number) : text);
}

// ---- Counts ----

Html MakeRelevantComputersLink(HTMLOutputMode mode, std::string_view extra, std::string_view siteName, std::uint32_t id,
                               std::uint32_t count) {
    // A count of 0 still becomes a link, with "0" as its text; the same holds for the two
    // functions below.
    return Link(mode, ObjectAddress("RelevantComputerListReport", "Patchel", MakeObjectIdentifier(siteName, id), extra),
                std::to_string(count));
}

Html MakeRemediatedComputersLink(HTMLOutputMode mode, std::string_view extra, std::string_view siteName,
                                 std::uint32_t id, std::uint32_t count) {
    return Link(mode,
                ObjectAddress("RemediatedComputerListReport", "Patchel", MakeObjectIdentifier(siteName, id), extra),
                std::to_string(count));
}

Html MakeOpenActionsLink(HTMLOutputMode mode, std::string_view extra, std::string_view siteName, std::uint32_t id,
                         std::uint32_t count) {
    return Link(mode, ObjectAddress("OpenActionsOnPatchel", "Patchel", MakeObjectIdentifier(siteName, id), extra),
                std::to_string(count));
}

// ---- Property values and analyses ----

Html MakeComputersByValueLink(HTMLOutputMode mode, std::string_view text, std::string_view property,
                              std::string_view value, std::string_view extra) {
    // The shown text decides, not the value, and it has to match exactly, case included. Any other
    // text gets a link.
    if (text == kMultipleResults) return Html::Literal("Multiple Results");
    const std::string address = PageAddress("ComputerListReport",
                                            {URLParameter::WithValue("RetrievedProperty", std::string(property)),
                                             URLParameter::WithValue("RetrievedValue", std::string(value))},
                                            extra);
    return Link(mode, address, text);
}

Html MakePropertyLink(HTMLOutputMode mode, std::string_view property, std::string_view extra, std::string_view text) {
    // PageAddress gets an empty extra here so that the pie parameter can come before the caller's
    // text. With extra "a=1" the address ends in "&GraphRetrievedPropertiesType=pie&a=1".
    std::string address = PageAddress("RetrievedPropertiesReport",
                                      {URLParameter::WithValue("RetrievedProperties", std::string(property))}, {}) +
                          "&GraphRetrievedPropertiesType=pie";
    if (!extra.empty()) address += "&" + std::string(extra);
    return Link(mode, address, text.empty() ? property : text);
}

Html MakeAnalysisLink(HTMLOutputMode mode, std::string_view extra, const AnalysisPropertyReference& analysis,
                      std::string_view databaseName, std::string_view text) {
    // The address names the property by its number; the analysis's name serves just as the
    // fallback text.
    return Link(mode, AnalysisAddress("SingleAnalysisReport", extra, analysis, databaseName, {}),
                text.empty() ? std::string_view(analysis.name) : text);
}

Html MakeAnalysisValueLink(HTMLOutputMode mode, std::string_view text, const AnalysisPropertyReference& analysis,
                           std::string_view databaseName, std::string_view property, std::string_view value,
                           std::string_view extra) {
    if (text == kMultipleResults) return Html::Literal("Multiple Results");
    // Property and value say which computers to list, and the analysis parameters that follow say
    // where the property belongs.
    const std::vector<URLParameter> leading = {URLParameter::WithValue("RetrievedProperty", std::string(property)),
                                               URLParameter::WithValue("RetrievedValue", std::string(value))};
    return Link(mode, AnalysisAddress("AnalysisComputerList", extra, analysis, databaseName, leading), text);
}

// ---- Saved reports ----

Html MakeReportLink(HTMLOutputMode mode, const WebReport& report, const URLParameter& idParameter,
                    const HtmlAttributes& attributes) {
    // For an external report the data is the complete address: no page name is added and
    // idParameter is not used.
    const std::string address =
        report.type == WebReport::kExternal ? report.data : "/webreports?page=Report&" + idParameter.ToQueryPart();
    return HTMLWriter::MakeLink(mode, address, report.name, attributes);
}

Html MakeReportsLink(HTMLOutputMode mode, std::string_view queryText, std::string_view text) {
    // The placeholder is translated, a given text is not. The query text enters the address
    // unchanged, so it has to be encoded by the caller.
    const std::string shown = text.empty() ? LocalizeText("<no value>") : std::string(text);
    return HTMLWriter::MakeLink(mode, "/webreports?" + std::string(queryText), shown, "");
}

// ---- Headings ----

void WriteOperatorsHeading(WebReportsHTML& writer, const std::vector<std::string>& operatorNames) {
    // One empty name is enough to mean all operators: "ann" with "" gives the same heading as an
    // empty list, and "ann" is not shown.
    bool all = operatorNames.empty();
    for (const std::string& name : operatorNames) all = all || name.empty();
    std::string text;
    if (all) {
        text = LocalizeText("by all Operators");
    } else {
        text = "by ";
        // The separator goes before each name but the first: "ann" and "bob" give "by ann, bob",
        // and a single name gets no comma.
        for (std::size_t i = 0; i < operatorNames.size(); ++i) text += (i == 0 ? "" : ", ") + operatorNames[i];
    }
    // The names are texts of the database.
    writer.WriteHeading4(writer.EscapedLine(text));
}
