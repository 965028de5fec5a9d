/*
 * Writes the information box about one Patchel, Task or Baseline and the link that opens its
 * description. Both summary functions prepare the name, ID and site as markup, plain or linked,
 * and hand them to PrintPatchelInfoBox, which adds the optional fields. They then write a line
 * break and, through WriteDescriptionLink, the description link. Text from the store is escaped
 * before it reaches the writer, either here or in the link helpers' callers' hands as link text.
 */
#include "WebReports/Pages/PatchelTables/PatchelInfoBoxInternal.h"

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Store/Patchel/VNTPatchel.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Pages/PatchelTables/PatchelList.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/ReportLinks.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

// Any kind other than Task or Baseline falls through to the Patchel label, so an unknown number
// still gets a heading.
const char* KindLabel(std::int32_t kind, const char* task, const char* baseline, const char* patchel) {
    return kind == kPatchelListKindTask ? task : kind == kPatchelListKindBaseline ? baseline : patchel;
}

// The link is built from the site's display name, not from the site name recorded in the Patchel
// that the box shows, because pages are reached by the former.
void WriteDescriptionLink(WebReportsHTML& writer, WebReportsDataContext& context, const VNTPatchel& patchel) {
    if (!writer.IsNormal()) return;
    writer.WriteText(MakePatchelDescriptionLink(writer, context.GetSiteDisplayName(patchel.GetSiteID()),
                                                static_cast<std::uint32_t>(patchel.GetID()),
                                                LocalizeText("View Description")));
}

}  // namespace

// The three Html arguments are written as they stand, so a caller has to escape or link them
// first. Passing raw store text would put it into the page as markup.
void PrintPatchelInfoBox(WebReportsHTML& writer, const VNTPatchel& patchel, const Html& idText, const Html& nameText,
                         const Html& siteText, std::int32_t kind) {
    writer.StartTable("");
    writer.WriteLabelValueRow(LocalizeHtml(KindLabel(kind, "Task Name:", "Baseline Name:", "Patchel Name:")), nameText);
    writer.WriteLabelValueRow(LocalizeHtml("Sitename: "), siteText);
    writer.WriteLabelValueRow(LocalizeHtml(KindLabel(kind, "Task ID:", "Baseline ID:", "Patchel ID:")), idText);
    // A field the Patchel lacks gives no row at all, while a field that is present but empty still
    // gives a row with an empty value.
    const auto escapedRow = [&](const char* label, const std::optional<std::string>& value) {
        if (value) writer.WriteLabelValueRow(LocalizeHtml(label), writer.Escaped(*value));
    };
    escapedRow("Category:", patchel.GetCategory());
    if (patchel.GetDownloadSize()) {
        // There are three cases: no recorded size gives no row, a size above 0 is formatted, and 0
        // or less reads "<no download>". The test has to come before the cast, since -1 as an
        // unsigned number would be a huge size. Escaping keeps the angle brackets visible instead
        // of letting them be read as a tag.
        const std::int64_t size = *patchel.GetDownloadSize();
        writer.WriteLabelValueRow(
            LocalizeHtml("Download Size:"),
            writer.Escaped(size > 0 ? FormatByteSize(static_cast<std::uint64_t>(size)) : std::string("<no download>")));
    }
    escapedRow("Source:", patchel.GetSource());
    escapedRow("Source ID:", patchel.GetSourceID());
    if (patchel.GetSourceReleaseDate())
        writer.WriteLabelValueRow(LocalizeHtml("Source Release Date:"),
                                  writer.Escaped(FormatLocaleDate(*patchel.GetSourceReleaseDate())));
    escapedRow("Source Severity:", patchel.GetSourceSeverity());
    escapedRow("CVE:", patchel.GetCVEHeader());
    escapedRow("SANS:", patchel.GetSANSHeader());
    // The creator's name comes from the content: escaped like the others.
    if (patchel.GetSMIMEFields().HasIssuer())
        writer.WriteLabelValueRow(LocalizeHtml("Created by:"), writer.Escaped(patchel.GetSMIMEFields().GetIssuer()));
    writer.EndTable();
}

// The plain variant: the ID is written as a number and the name as escaped text, with no link on
// either.
void PrintPatchelSummary(WebReportsHTML& writer, WebReportsDataContext& context, const VNTPatchel& patchel,
                         std::int32_t kind) {
    PrintPatchelInfoBox(writer, patchel, Html::Number(static_cast<std::uint32_t>(patchel.GetID())),
                        writer.Escaped(patchel.GetName()), writer.Escaped(context.GetSiteRecordDisplayName(patchel)),
                        kind);
    writer.WriteLineBreak();
    WriteDescriptionLink(writer, context, patchel);
}

void PrintLinkedPatchelSummary(WebReportsHTML& writer, WebReportsDataContext& context, const VNTPatchel& patchel,
                               std::string_view extraQuery, std::int32_t kind) {
    const std::string linkSite = context.GetSiteDisplayName(patchel.GetSiteID());
    const std::uint32_t id = static_cast<std::uint32_t>(patchel.GetID());
    // Name and ID lead to the same page and differ only in their text, so one lambda makes both.
    // Only the Task kind has a link function of its own here; a Baseline takes the Patchel link.
    const auto link = [&](std::string_view text) {
        return (kind == kPatchelListKindTask ? MakeTaskLink(writer.GetOutputMode(), extraQuery, linkSite, id, text)
                                             : MakePatchelLink(writer.GetOutputMode(), extraQuery, linkSite, id, text));
    };
    // The site shown is the Patchel's own site name when it records one; it
    // comes from the stores and is escaped.
    PrintPatchelInfoBox(writer, patchel, link(std::to_string(id)), link(patchel.GetName()),
                        writer.Escaped(context.GetSiteRecordDisplayName(patchel)), kind);
    writer.WriteLineBreak();
    WriteDescriptionLink(writer, context, patchel);
}

Html MakePatchelDescriptionLink(WebReportsHTML& writer, std::string_view siteName, std::uint32_t objectID,
                                std::string_view linkText) {
    // CSV has no use for an anchor or a script, so only the text is returned, escaped for a line.
    if (writer.IsCSV()) return writer.EscapedLine(linkText);
    // The identifier is encoded once here and once more in the query text,
    // which the page's parameters undo; a third encoding would hide the
    // slash that separates the site from the number.
    const std::string identifier = MakeObjectIdentifier(siteName, objectID);
    // ToQueryString encodes the values added here, which is the second encoding; the identifier is
    // therefore passed on exactly as MakeObjectIdentifier returned it.
    URLParameters parameters;
    parameters.AddValue("page", "PatchelDescription");
    parameters.AddValue("PatchelID", identifier);
    // URL encoding keeps apostrophes and parentheses: the call takes the
    // query as a script string.
    const AttributeScript call =
        OpenNewWindowCall(parameters.ToQueryString(), "patcheldescription", 800, 600, "scrollbars=yes");
    return HTMLWriter::MakeAnchor(HtmlAttributes::ScriptLink(call + ";"), writer.Escaped(linkText));
}
