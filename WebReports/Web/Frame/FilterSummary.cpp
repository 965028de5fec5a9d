/*
 * Describes a report's filter in words for the page, and draws the percentage bars. Each Describe
 * function covers one kind of condition and returns its Html without a heading or lines when that
 * condition is off, so DescribeFilter can simply join the parts. Most kinds are shown as a bold
 * heading that opens and closes a list of values, which the local Summary builds. Names of
 * databases, Patchels and groups are looked up in the data context, with a placeholder for those
 * not found. WritePercentageBar and WriteCompletionBar are separate from this and write straight
 * to the page.
 */
#include "WebReports/Web/Frame/FilterSummaryInternal.h"

#include <cstdio>
#include <vector>

#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/Time/TimeText.h"
#include "Store/Patchel/ComputerGroupStore.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/StoreWalks/RecordCursors.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/Frame/Help.h"
#include "WebReports/Web/Html/SavedFilterLinks.h"
#include "WebReports/Web/Html/ToggleHeadings.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

// Holds the writer, scripts and user that each block needs, so that the functions below need not
// pass them on every time. It keeps references only and must not outlive the call that builds it.
struct Summary {
    WebReportsHTML& writer;
    const JavaScriptIncludeList& scripts;
    const WebReportsUser& user;

    // One value of a block: indented, escaped, on a line of its own.
    Html Line(std::string_view text) const { return Line(writer.Escaped(text)); }
    // Takes text that is already markup and adds it unescaped; plain text has to go through the
    // overload above, or its special characters would reach the page as tags.
    Html Line(const Html& text) const { return writer.Spaces(6) + text + writer.GetLineBreakText(); }
    // heading + line break + the block's division around its lines.
    Html Block(const Html& heading, std::string_view divID, std::string_view imageID, const Html& lines) const {
        HtmlAttributes attributes;
        // Blocks start open unless the user's setting is exactly "1".
        const bool expanded = user.GetSetting("MinimizeFilter") != "1";
        // MakeToggleHeader also fills attributes, which the division below is opened with, so it
        // has to run in a statement of its own before GetStartDivText.
        const Html toggle = MakeToggleHeader(writer, scripts, user, writer.ApplyFontStyle(heading, kStyleBold), divID,
                                             imageID, expanded, attributes);
        return toggle + writer.GetLineBreakText() + writer.GetStartDivText(attributes) + lines + writer.GetEndDivText();
    }
};

// The filter's identifier goes in front of the element ids, so that blocks of two filters on one
// page do not share an id and toggle each other.
std::string Prefix(const WebReportsFilter& filter) { return filter.GetID().ToText(); }

std::string FormatFilterDate(const Date& date) { return FormatDate(date); }

// A date with year, month and day all zero stands for "no limit"; one field other than zero is
// enough to count as set.
bool IsSet(const Date& date) { return date.year != 0 || date.month != 0 || date.day != 0; }

}  // namespace

Html DescribeDatabaseFilter(WebReportsHTML& writer, const JavaScriptIncludeList& scripts,
                            WebReportsDataContext& dataContext, const WebReportsUser& user,
                            const WebReportsFilter& filter) {
    const DatabaseFilter& databases = filter.GetDatabases();
    if (!databases.IsActive()) return Html();
    const Summary summary{writer, scripts, user};
    std::vector<std::int32_t> ids;
    databases.GetIncludedDatabases(ids);
    Html lines;
    for (std::int32_t id : ids) {
        const std::string name = dataContext.GetDatabaseName(id);
        // The placeholder is escaped by Line like a name, so its angle brackets are shown and not
        // read as a tag.
        lines += summary.Line(name.empty() ? LocalizeText("<unknown>") : name);
    }
    // The filter is active but includes no database; the block then says so instead of standing
    // empty.
    if (ids.empty()) lines = summary.Line(LocalizeText("No valid databases enabled."));
    const std::string id = Prefix(filter) + "DatabaseFilterDiv";
    return summary.Block(LocalizeHtml("Filtered on database") + Html::Literal(":"), id, id + "img", lines);
}

// The names are ready markup and are not escaped again, while the description is plain text and is
// escaped for the heading. The description also goes into the element id: with the prefix "P" and
// the description "CVE", an include filter gets the id "PIncludeCVEFilter" and its image
// "PIncludeCVEFilterimg". An include or exclude filter without names still shows its heading.
Html DescribeNameListFilter(WebReportsHTML& writer, const JavaScriptIncludeList& scripts, const WebReportsUser& user,
                            std::string_view description, const std::vector<Html>& names, FilterMode mode,
                            std::string_view idPrefix) {
    if (mode == kFilterOff) return Html();
    const Summary summary{writer, scripts, user};
    Html lines;
    for (const Html& name : names) lines += summary.Line(name);
    const Html what = writer.Escaped(description);
    if (mode == kFilterInclude) {
        const std::string id = std::string(idPrefix) + "Include" + std::string(description) + "Filter";
        return summary.Block(LocalizeHtmlWithArgument("Include {description}: ", what), id, id + "img", lines);
    }
    if (mode == kFilterExclude) {
        const std::string id = std::string(idPrefix) + "Exclude" + std::string(description) + "Filter";
        return summary.Block(LocalizeHtmlWithArgument("Exclude {description}: ", what), id, id + "img", lines);
    }
    // Any other mode has no wording of its own: the values are listed without a heading and cannot
    // be folded away.
    return writer.GetLineBreakText() + lines;
}

Html DescribeSiteFilter(WebReportsHTML& writer, const JavaScriptIncludeList& scripts, const WebReportsUser& user,
                        const WebReportsFilter& filter) {
    const ValueSetCondition& sites = filter.GetSites();
    if (sites.mode == kFilterOff) return Html();
    const Summary summary{writer, scripts, user};
    Html lines;
    for (const std::string& site : sites.values) lines += summary.Line(site);
    if (sites.mode == kFilterInclude)
        return summary.Block(Html::Literal("Include sites: "), "IncludeSiteFilterDiv", "IncludeSiteFilterImg", lines);
    if (sites.mode == kFilterExclude)
        return summary.Block(Html::Literal("Exclude sites: "), "ExcludeSiteFilterDiv", "ExcludeSiteFilterImg", lines);
    // As in DescribeNameListFilter, a mode that is neither include nor exclude lists the sites
    // without a heading.
    return writer.GetLineBreakText() + lines;
}

Html DescribeColumnFilters(WebReportsHTML& writer, const JavaScriptIncludeList& scripts, const WebReportsUser& user,
                           const WebReportsFilter& filter) {
    const Summary summary{writer, scripts, user};
    const PropertyConditions& properties = filter.GetComputers().properties;
    Html text;
    // Counts the blocks written, not the conditions: with the modes include, off and exclude, the
    // two blocks end in 0 and 1. This keeps the ids of several properties of one filter apart.
    int k = 0;
    for (const auto& [key, condition] : properties.GetConditions()) {
        const FilterMode mode = properties.GetMode(key);
        if (mode != kFilterInclude && mode != kFilterExclude) continue;
        // The heading is put together from pieces because the property's name is data and has to
        // be escaped, while the quotes around it are literal.
        const Html heading = LocalizeHtml(mode == kFilterInclude ? "Include property" : "Exclude property") +
                             Html::Literal(" '") + writer.Escaped(condition.name) + Html::Literal("': ");
        Html lines;
        // Escaped in a CSV export too: a reported value starting with "="
        // must not reach a spreadsheet as a formula.
        for (const std::string& value : condition.values)
            lines += summary.Line(value.empty() ? LocalizeText("<no value>") : value);
        const std::string id = Prefix(filter) + "PropertyFilterDiv" + std::to_string(k++);
        text += summary.Block(heading, id, id + "img", lines);
    }
    return text;
}

Html DescribePatchelPropertyFilters(WebReportsHTML& writer, const JavaScriptIncludeList& scripts,
                                    const WebReportsUser& user, const WebReportsFilter& filter) {
    const PatchelConditions& patchels = filter.GetPatchels();
    const std::string prefix = Prefix(filter);
    // Pairs each heading with its mode and a pointer to the filter's own set, so nothing is
    // copied; the filter has to stay unchanged while the table is in use. The rows' order is the
    // order on the page.
    const std::pair<const char*, std::pair<FilterMode, const std::set<std::string>*>> lists[] = {
        {"Patchel sitenames", {patchels.siteMode, &patchels.siteNames}},
        {"Patchel categories", {patchels.categoryMode, &patchels.categories}},
        {"Patchel sources", {patchels.sourceMode, &patchels.sources}},
        {"Patchel source severities", {patchels.severityMode, &patchels.severities}},
        {"CVE", {patchels.cveMode, &patchels.cves}},
        {"SANS", {patchels.sansMode, &patchels.sans}},
    };
    Html text;
    for (const auto& [description, list] : lists) {
        std::vector<Html> names;
        for (const std::string& name : *list.second) names.push_back(writer.Escaped(name));
        // Lists that are off are passed on too; DescribeNameListFilter returns nothing for them.
        text += DescribeNameListFilter(writer, scripts, user, LocalizeText(description), names, list.first, prefix);
    }
    if (patchels.releaseDateMode != kFilterOff) {
        std::vector<Html> dates;
        // Either end of the range may be open: both dates give one line with a dash, a start alone
        // "After ...", an end alone "Before ...". With neither, dates stays empty and an include
        // or exclude filter shows its heading alone.
        const bool start = IsSet(patchels.releaseStart), end = IsSet(patchels.releaseEnd);
        const std::string from = start ? FormatFilterDate(patchels.releaseStart) : std::string();
        const std::string to = end ? FormatFilterDate(patchels.releaseEnd) : std::string();
        // A CSV export gets a plain hyphen, as the entities of the other form are HTML and would
        // appear there as raw text.
        if (start && end && writer.IsCSV())
            dates.push_back(writer.Escaped(from + " - " + to));
        else if (start && end)
            dates.push_back(writer.Escaped(from) + Html::Literal("&nbsp;&mdash;&nbsp;") + writer.Escaped(to));
        else if (start)
            dates.push_back(writer.Escaped(LocalizeTextWithArgument("After {date}", from)));
        else if (end)
            dates.push_back(writer.Escaped(LocalizeTextWithArgument("Before {date}", to)));
        text += DescribeNameListFilter(writer, scripts, user, LocalizeText("Patchel source release dates"), dates,
                                       patchels.releaseDateMode, prefix);
    }
    // Comment conditions have no list to fold, so each becomes one bold sentence.
    for (const CommentCondition& comment : patchels.comments)
        text += writer.ApplyFontStyle(writer.Escaped(MakeCommentFilterText(comment)), kStyleBold) +
                writer.GetLineBreakText();
    return text;
}

Html DescribePatchelFilter(WebReportsHTML& writer, const JavaScriptIncludeList& scripts,
                           WebReportsDataContext& dataContext, const WebReportsUser& user,
                           const WebReportsFilter& filter) {
    Html text = DescribePatchelPropertyFilters(writer, scripts, user, filter);
    const PatchelConditions& patchels = filter.GetPatchels();
    // Returns the text gathered so far, not an empty one, because the property conditions apply
    // even when no single Patchels are chosen.
    if (patchels.idMode != kFilterInclude && patchels.idMode != kFilterExclude) return text;
    const Summary summary{writer, scripts, user};
    Html lines;
    for (const PatchelIdentity& id : patchels.ids) {
        // A Patchel is identified by a pair of numbers; one without a name in the data context
        // keeps its line, so the reader still sees that the filter holds it.
        const std::string name = dataContext.GetPatchelName(VNTPatchelID{id.first, id.second});
        lines += summary.Line(name.empty() ? LocalizeText("<undefined>") : name);
    }
    const bool include = patchels.idMode == kFilterInclude;
    const std::string id = Prefix(filter) + (include ? "IncludePatchelFilter" : "ExcludePatchelFilter");
    return text +
           summary.Block(LocalizeHtml(include ? "Include Patchels: " : "Exclude Patchels: "), id, id + "img", lines);
}

Html DescribeLastReportTimeFilter(WebReportsHTML& writer, const WebReportsFilter& filter) {
    const std::string sentence = filter.GetComputers().lastReportTime.Describe();
    // An empty sentence means there is no condition to describe; without this check a blank bold
    // line would be written.
    if (sentence.empty()) return Html();
    return writer.ApplyFontStyle(writer.Escaped(sentence), kStyleBold) + writer.GetLineBreakText();
}

// Writes one line per path, since each path carries its own mode and there is no common heading. A
// path that is neither included nor excluded is shown plain, without bold or introduction.
Html DescribeActiveDirectoryFilter(WebReportsHTML& writer, const WebReportsFilter& filter) {
    Html text;
    for (const auto& [path, mode] : filter.GetComputers().adPaths.GetPaths()) {
        const Html escaped = writer.Escaped(path);
        if (mode == kFilterInclude)
            text += writer.ApplyFontStyle(LocalizeHtml("Include Active Directory Path: ") + escaped, kStyleBold);
        else if (mode == kFilterExclude)
            text += writer.ApplyFontStyle(LocalizeHtml("Exclude Active Directory Path: ") + escaped, kStyleBold);
        else
            text += escaped;
        text += writer.GetLineBreakText();
    }
    return text;
}

Html DescribeComputerGroupFilter(WebReportsHTML& writer, const JavaScriptIncludeList& scripts,
                                 WebReportsDataContext& dataContext, const WebReportsUser& user,
                                 const WebReportsFilter& filter) {
    const ValueSetCondition& groups = filter.GetComputers().groups;
    // A mode without any groups is treated like no filter, so no empty block is shown, unlike the
    // lists of DescribeNameListFilter.
    if (groups.IsEmpty() || (groups.mode != kFilterInclude && groups.mode != kFilterExclude)) return Html();
    const Summary summary{writer, scripts, user};
    Html lines;
    for (const std::string& value : groups.values) {
        // "<database>/<site display name>/<group number>"; a malformed value
        // raises the identifier's error.
        std::string database, rest, siteName;
        std::uint32_t number = 0;
        // The value is taken apart in two steps: "db/Main/12" first gives the database "db" and
        // the rest "Main/12", which then gives the site "Main" and the number 12.
        SplitObjectIdentifier(value, database, rest, true);
        ParseObjectIdentifier(rest, siteName, number);
        // Stays in place unless the site, the database and the group are all found, so a group
        // that no longer resolves still gets its line.
        std::string shown = LocalizeText("<undefined>");
        const std::optional<std::int32_t> site = dataContext.FindSiteByDisplayName(siteName);
        const std::int32_t databaseID = dataContext.GetDatabaseID(database);
        // A negative number from GetDatabaseID means the database is not known, and the group is
        // then not looked up.
        if (site && databaseID >= 0) {
            const WebReportsDataContext::ComputerGroupHandle group =
                dataContext.FindComputerGroup(VNTPatchelID{*site, static_cast<std::int32_t>(number)}, databaseID);
            // The handle may be read only when it is not at the end. The database's name is added
            // because groups of two databases can have the same name.
            if (!group.AtEnd()) shown = group->second.Name + "(" + database + ")";
        }
        lines += summary.Line(shown);
    }
    const bool include = groups.mode == kFilterInclude;
    const std::string id = Prefix(filter) + (include ? "IncludeGroupFilter" : "ExcludeGroupFilter");
    return summary.Block(LocalizeHtml(include ? "Include Computer Group: " : "Exclude Computer Group: "), id,
                         id + "img", lines);
}

// The order of the sum is the order on the page. Parts that are off add nothing, so a filter
// without conditions gives an empty result.
Html DescribeFilter(WebReportsHTML& writer, const JavaScriptIncludeList& scripts, WebReportsDataContext& dataContext,
                    const WebReportsUser& user, const WebReportsFilter& filter) {
    return DescribeDatabaseFilter(writer, scripts, dataContext, user, filter) +
           DescribeSiteFilter(writer, scripts, user, filter) + DescribeColumnFilters(writer, scripts, user, filter) +
           DescribePatchelFilter(writer, scripts, dataContext, user, filter) +
           DescribeLastReportTimeFilter(writer, filter) + DescribeActiveDirectoryFilter(writer, filter) +
           DescribeComputerGroupFilter(writer, scripts, dataContext, user, filter);
}

void WriteFilterDescription(WebReportsHTML& writer, const JavaScriptIncludeList& scripts,
                            WebReportsDataContext& dataContext, const WebReportsUser& user,
                            const WebReportsFilter& filter) {
    writer.WriteText(DescribeFilter(writer, scripts, dataContext, user, filter));
}

// Draws the bar as a coloured cell inside a grey table, which itself takes widthPercent of an
// outer row. The fraction runs from 0 to 1, so 0.5 is drawn as 50%. The trailing markup goes in a
// cell to the right of the bar.
void WritePercentageBar(WebReportsHTML& writer, double fraction, const Html& trailing, int widthPercent,
                        std::string_view colour) {
    // Other output modes, such as a CSV export, get nothing at all, as the bar consists of table
    // markup.
    if (!writer.IsNormal() && !writer.IsPrintable()) return;
    const double p = fraction * 100;
    writer.StartTable("width=\"100%\" border=\"0\"");
    writer.StartRow("");
    writer.StartCell(HtmlAttributes::Value("width", std::to_string(widthPercent) + "%"));
    writer.StartTable("width=\"100%\" border=\"0\" bgcolor=#d0d0d0");
    writer.StartRow("");
    HtmlAttributes bar;
    if (p > 0) {
        char width[32];
        // Anything above zero is drawn at least 1% wide so that it stays visible: a fraction of
        // 0.004 is 0.4%, gets the width 1%, and is still labelled with its real value.
        std::snprintf(width, sizeof width, "%.16g", p < 1 ? 1.0 : p);
        bar = HtmlAttributes::Value("width", std::string(width) + "%") + " " +
              HtmlAttributes::Unquoted("bgcolor", colour);
    }
    // The smallest share at which the label fits into the coloured part; a narrower bar needs a
    // larger one. The division is of whole numbers: a width of 70 gives 1 * 7 = 7, a width of 25
    // gives 4 * 7 = 28. The check keeps a width of zero from being divided by.
    const int threshold = widthPercent > 0 ? (100 / widthPercent) * 7 : 7;
    const Html label = Html::Fixed(p, 2) + Html::Literal("%");
    Html barText = writer.Spaces(1), greyText;
    // At zero the cell has no width or colour, so the grey of the table shows and carries the
    // label at the left. With a threshold of 7, 50% has its label inside the coloured cell, and 5%
    // has it in the grey cell beside it.
    if (p == 0) {
        barText = label;
        bar += " align=\"left\" ";
    } else if (p > threshold) {
        barText = label;
        bar += " align=\"right\" ";
    } else {
        greyText = label;
    }
    writer.WriteCell(barText, bar);
    // At exactly 0 or 100 one cell fills the whole bar, and a second would take space from it.
    if (p != 0 && p != 100) writer.WriteCell(greyText, "");
    writer.EndRow();
    writer.EndTable();
    writer.EndCell();
    if (!trailing.IsEmpty()) {
        writer.StartCell("");
        writer.WriteText(trailing);
        writer.EndCell();
    }
    writer.EndRow();
    writer.EndTable();
}

// At this width of 70 the label moves into the coloured part above 7%. The help link is the
// trailing cell.
void WriteCompletionBar(WebReportsHTML& writer, double fraction) {
    WritePercentageBar(writer, fraction, MakeHelpLink(writer, 12), 70, "#1AE92D");
}
