/*
 * Builds the readable summary of a report filter as one string of markup, and draws percentage
 * bars as nested tables. The listing parts share a pattern: they add nothing for a condition that
 * is off, otherwise they collect one line per value and hand the lines with a heading to the
 * Summary helper, which wraps them in a collapsible block. Ids are turned into names through the
 * data context while the text is built, and no state is kept here between calls. The bars are
 * independent of the filter text and write straight to the page.
 */
#include "WebReports/Frame/FilterSummaryInternal.h"

#include <cstdio>
#include <vector>

#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/Time/TimeText.h"
#include "Store/Patchel/ComputerGroupStore.h"
#include "WebReports/Context/WebReportsDataContext.h"
#include "WebReports/Data/RecordCursors.h"
#include "WebReports/Frame/Help.h"
#include "WebReports/Html/SavedFilterLinks.h"
#include "WebReports/Html/ToggleHeadings.h"
#include "WebReports/Html/WebReportsHTML.h"
#include "WebReports/Request/ObjectIdentifiers.h"
#include "WebReports/Users/WebReportsUser.h"

namespace {

// Bundles what the block-building functions need. It holds references only, so it must not outlive
// the arguments of the function that creates it; here it is always a local.
struct Summary {
    WebReportsHTML& writer;
    const JavaScriptIncludeList& scripts;
    const WebReportsUser& user;

    std::string Spaces() const { return writer.Spaces(6).Markup(); }
    // The text goes in exactly as given, between the indentation and a line break, so the caller
    // must already have escaped anything that is not meant as markup.
    std::string Line(std::string_view text) const {
        return Spaces() + std::string(text) + writer.GetLineBreakText().Markup();
    }
    // heading + line break + the block's division around its lines.
    std::string Block(const Html& heading, std::string_view divID, std::string_view imageID,
                      const std::string& lines) const {
        // Passed empty to MakeToggleHeader and read afterwards by GetStartDivText. The toggle
        // therefore has to stay in a statement of its own: inside one expression the order in
        // which the operands of + are evaluated is not fixed.
        std::string attributes;
        const bool expanded = user.GetSetting("MinimizeFilter") != "1";
        const Html toggle = MakeToggleHeader(writer, scripts, user, writer.ApplyFontStyle(heading, kStyleBold), divID,
                                             imageID, expanded, attributes);
        // The lines are joined as ready markup and not escaped again here.
        return (toggle + writer.GetLineBreakText() + writer.GetStartDivText(attributes)).Markup() + lines +
               writer.GetEndDivText().Markup();
    }
};

std::string Prefix(const WebReportsFilter& filter) { return filter.GetID().ToText(); }

std::string FormatFilterDate(const Date& date) { return FormatDate(date); }

// A date counts as set as soon as one field is non-zero; 0/0/0 stands for a missing bound. The
// release date range relies on this to tell open-ended ranges from closed ones.
bool IsSet(const Date& date) { return date.year != 0 || date.month != 0 || date.day != 0; }

}  // namespace

// An inactive filter gives an empty string, while an active one gives a block even if it includes
// no database.
std::string DescribeDatabaseFilter(WebReportsHTML& writer, const JavaScriptIncludeList& scripts,
                                   WebReportsDataContext& dataContext, const WebReportsUser& user,
                                   const WebReportsFilter& filter) {
    const DatabaseFilter& databases = filter.GetDatabases();
    if (!databases.IsActive()) return std::string();
    const Summary summary{writer, scripts, user};
    std::vector<std::int32_t> ids;
    databases.GetIncludedDatabases(ids);
    std::string lines;
    for (std::int32_t id : ids) {
        const std::string name = dataContext.GetDatabaseName(id);
        // A database whose name comes back empty still gets a line, with a placeholder. The
        // placeholder is written in angle brackets, so it needs the same escaping as a real name
        // or a browser would take it for a tag.
        lines += summary.Line(name.empty() ? writer.EscapeText(LocalizeText("<unknown>"), true, true)
                                           : writer.EscapeText(name, true, true));
    }
    // With no ids the loop adds nothing, so this one notice becomes the whole content of the
    // block.
    if (ids.empty()) lines = summary.Line(writer.EscapeText(LocalizeText("No valid databases enabled.")));
    const std::string id = Prefix(filter) + "DatabaseFilterDiv";
    return summary.Block(LocalizeHtml("Filtered on database") + Html::Literal(":"), id, id + "img", lines);
}

// Has three outcomes: an empty string when the mode is off, a headed block for include or exclude,
// and for another mode the bare lines after a line break, with no heading or toggle. The set makes
// the values come out sorted and without duplicates. An empty set is not special: in include or
// exclude mode the heading then stands over an empty division.
std::string DescribeNameListFilter(WebReportsHTML& writer, const JavaScriptIncludeList& scripts,
                                   const WebReportsUser& user, std::string_view description,
                                   const std::set<std::string>& names, FilterMode mode, std::string_view idPrefix,
                                   bool escapeNames) {
    if (mode == kFilterOff) return std::string();
    const Summary summary{writer, scripts, user};
    std::string lines;
    for (const std::string& name : names)
        lines += summary.Line(escapeNames ? writer.EscapeText(name, true, true) : name);
    const Html what = writer.Escaped(description);
    if (mode == kFilterInclude) {
        // The description is part of the id, so several lists of one filter can share a prefix.
        // For the description CVE the id is the prefix followed by IncludeCVEFilter, and the
        // toggle image adds img to that.
        const std::string id = std::string(idPrefix) + "Include" + std::string(description) + "Filter";
        return summary.Block(LocalizeHtmlWithArgument("Include {description}: ", what), id, id + "img", lines);
    }
    if (mode == kFilterExclude) {
        const std::string id = std::string(idPrefix) + "Exclude" + std::string(description) + "Filter";
        return summary.Block(LocalizeHtmlWithArgument("Exclude {description}: ", what), id, id + "img", lines);
    }
    return writer.GetLineBreakText().Markup() + lines;
}

// Follows the same three outcomes as DescribeNameListFilter, but with site names that are escaped
// in every case.
std::string DescribeSiteFilter(WebReportsHTML& writer, const JavaScriptIncludeList& scripts, const WebReportsUser& user,
                               const WebReportsFilter& filter) {
    const ValueSetCondition& sites = filter.GetSites();
    if (sites.mode == kFilterOff) return std::string();
    const Summary summary{writer, scripts, user};
    std::string lines;
    for (const std::string& site : sites.values) lines += summary.Line(writer.EscapeText(site, true, true));
    if (sites.mode == kFilterInclude)
        return summary.Block(Html::Literal("Include sites: "), "IncludeSiteFilterDiv", "IncludeSiteFilterImg", lines);
    if (sites.mode == kFilterExclude)
        return summary.Block(Html::Literal("Exclude sites: "), "ExcludeSiteFilterDiv", "ExcludeSiteFilterImg", lines);
    return writer.GetLineBreakText().Markup() + lines;
}

std::string DescribeColumnFilters(WebReportsHTML& writer, const JavaScriptIncludeList& scripts,
                                  const WebReportsUser& user, const WebReportsFilter& filter) {
    const Summary summary{writer, scripts, user};
    const PropertyConditions& properties = filter.GetComputers().properties;
    std::string text;
    // Numbers the blocks written, not the conditions visited. If the second of three conditions is
    // skipped, the ids of the other two end in 0 and 1, and each block still has its own toggle
    // target.
    int k = 0;
    for (const auto& [key, condition] : properties.GetConditions()) {
        const FilterMode mode = properties.GetMode(key);
        // Runs before the counter is used and before a heading is built, so a condition in another
        // mode leaves no trace in the output.
        if (mode != kFilterInclude && mode != kFilterExclude) continue;
        const Html heading = LocalizeHtml(mode == kFilterInclude ? "Include property" : "Exclude property") +
                             Html::Literal(" '") + writer.Escaped(condition.name) + Html::Literal("': ");
        std::string lines;
        for (const std::string& value : condition.values) {
            // An empty string can be one of the wanted values; without the placeholder it would
            // show as a blank line.
            const std::string shown = value.empty() ? LocalizeText("<no value>") : value;
            // A CSV export takes no styles: the value as it is.
            if (writer.IsCSV())
                lines += summary.Spaces() + shown + writer.GetLineBreakText().Markup();
            else
                lines += summary.Spaces() + writer.EscapeText(shown, true, true) + writer.GetLineBreakText().Markup();
        }
        const std::string id = Prefix(filter) + "PropertyFilterDiv" + std::to_string(k++);
        text += summary.Block(heading, id, id + "img", lines);
    }
    return text;
}

std::string DescribePatchelPropertyFilters(WebReportsHTML& writer, const JavaScriptIncludeList& scripts,
                                           const WebReportsUser& user, const WebReportsFilter& filter) {
    const PatchelConditions& patchels = filter.GetPatchels();
    const std::string prefix = Prefix(filter);
    // The order of the rows is the order of the blocks on the page. The sets are held by pointer
    // into the filter, which avoids copying them and is valid because the table lives only as long
    // as this call.
    const std::pair<const char*, std::pair<FilterMode, const std::set<std::string>*>> lists[] = {
        {"Patchel sitenames", {patchels.siteMode, &patchels.siteNames}},
        {"Patchel categories", {patchels.categoryMode, &patchels.categories}},
        {"Patchel sources", {patchels.sourceMode, &patchels.sources}},
        {"Patchel source severities", {patchels.severityMode, &patchels.severities}},
        {"CVE", {patchels.cveMode, &patchels.cves}},
        {"SANS", {patchels.sansMode, &patchels.sans}},
    };
    std::string text;
    // No mode check is needed here: a list whose mode is off comes back as an empty string.
    for (const auto& [description, list] : lists)
        text += DescribeNameListFilter(writer, scripts, user, LocalizeText(description), *list.second, list.first,
                                       prefix, true);
    if (patchels.releaseDateMode != kFilterOff) {
        // Holds at most one entry. It is a set only so that the dates can go through
        // DescribeNameListFilter like the other lists. If neither bound is set it stays empty, and
        // the heading appears without a line.
        std::set<std::string> dates;
        const bool start = IsSet(patchels.releaseStart), end = IsSet(patchels.releaseEnd);
        // With both bounds the entry is a range. With a start and an end of 0/0/0 it becomes the
        // "After" sentence, and with only an end the "Before" sentence.
        if (start && end)
            dates.insert(FormatFilterDate(patchels.releaseStart) + "&nbsp;&mdash;&nbsp;" +
                         FormatFilterDate(patchels.releaseEnd));
        else if (start)
            dates.insert(LocalizeTextWithArgument("After {date}", FormatFilterDate(patchels.releaseStart)));
        else if (end)
            dates.insert(LocalizeTextWithArgument("Before {date}", FormatFilterDate(patchels.releaseEnd)));
        // The last argument turns escaping off because the range contains character entities,
        // which would otherwise be shown as literal text.
        text += DescribeNameListFilter(writer, scripts, user, LocalizeText("Patchel source release dates"), dates,
                                       patchels.releaseDateMode, prefix, false);
    }
    // Comment conditions have no mode to test and no toggle: each becomes one bold line, below the
    // property blocks.
    for (const CommentCondition& comment : patchels.comments) {
        text += (writer.ApplyFontStyle(writer.Escaped(MakeCommentFilterText(comment)), kStyleBold) +
                 writer.GetLineBreakText())
                    .Markup();
    }
    return text;
}

std::string DescribePatchelFilter(WebReportsHTML& writer, const JavaScriptIncludeList& scripts,
                                  WebReportsDataContext& dataContext, const WebReportsUser& user,
                                  const WebReportsFilter& filter) {
    // The property blocks come first and do not depend on the Patchel id mode, so the early return
    // below must hand back this text and not an empty string.
    std::string text = DescribePatchelPropertyFilters(writer, scripts, user, filter);
    const PatchelConditions& patchels = filter.GetPatchels();
    if (patchels.idMode != kFilterInclude && patchels.idMode != kFilterExclude) return text;
    const Summary summary{writer, scripts, user};
    std::string lines;
    for (const PatchelIdentity& id : patchels.ids) {
        // The filter stores each Patchel as a pair of numbers, which is rebuilt into the key the
        // data context looks up. An empty name means a placeholder line, so the block still has
        // one line for each stored id.
        const std::string name = dataContext.GetPatchelName(VNTPatchelID{id.first, id.second});
        lines += summary.Line(writer.EscapeText(name.empty() ? LocalizeText("<undefined>") : name, true, true));
    }
    const bool include = patchels.idMode == kFilterInclude;
    const std::string id = Prefix(filter) + (include ? "IncludePatchelFilter" : "ExcludePatchelFilter");
    return text +
           summary.Block(LocalizeHtml(include ? "Include Patchels: " : "Exclude Patchels: "), id, id + "img", lines);
}

// The condition words its own sentence, and an empty sentence means there is nothing to show. It
// is a single bold line without a toggle, hence no scripts or user among the parameters.
std::string DescribeLastReportTimeFilter(WebReportsHTML& writer, const WebReportsFilter& filter) {
    const std::string sentence = filter.GetComputers().lastReportTime.Describe();
    if (sentence.empty()) return std::string();
    return (writer.ApplyFontStyle(writer.Escaped(sentence), kStyleBold) + writer.GetLineBreakText()).Markup();
}

// Each path carries its own mode, so included and excluded paths can be mixed and each line states
// its own. A path in another mode is listed without a label and not in bold.
std::string DescribeActiveDirectoryFilter(WebReportsHTML& writer, const WebReportsFilter& filter) {
    std::string text;
    for (const auto& [path, mode] : filter.GetComputers().adPaths.GetPaths()) {
        // Escaped once here and then joined as Html, so the heading text can be added without
        // escaping the path a second time.
        const Html escaped = writer.Escaped(path);
        if (mode == kFilterInclude)
            text +=
                writer.ApplyFontStyle(LocalizeHtml("Include Active Directory Path: ") + escaped, kStyleBold).Markup();
        else if (mode == kFilterExclude)
            text +=
                writer.ApplyFontStyle(LocalizeHtml("Exclude Active Directory Path: ") + escaped, kStyleBold).Markup();
        else
            text += escaped.Markup();
        text += writer.GetLineBreakText().Markup();
    }
    return text;
}

std::string DescribeComputerGroupFilter(WebReportsHTML& writer, const JavaScriptIncludeList& scripts,
                                        WebReportsDataContext& dataContext, const WebReportsUser& user,
                                        const WebReportsFilter& filter) {
    const ValueSetCondition& groups = filter.GetComputers().groups;
    // Unlike the name lists, an empty set of groups gives no block at all, even in include or
    // exclude mode.
    if (groups.IsEmpty() || (groups.mode != kFilterInclude && groups.mode != kFilterExclude)) return std::string();
    const Summary summary{writer, scripts, user};
    std::string lines;
    for (const std::string& value : groups.values) {
        // "<database>/<site display name>/<group number>"; a malformed value
        // raises the identifier's error.
        std::string database, rest, siteName;
        std::uint32_t number = 0;
        // Takes the value apart in two steps. For "db1/East/42" the first leaves db1 in database
        // and East/42 in rest; the second turns rest into the site name East and the number 42.
        SplitObjectIdentifier(value, database, rest, true);
        ParseObjectIdentifier(rest, siteName, number);
        // Remains the text of the line unless the site, the database and the group are all found,
        // so an outdated entry is still visible in the summary.
        std::string shown = LocalizeText("<undefined>");
        const std::optional<std::int32_t> site = dataContext.FindSiteByDisplayName(siteName);
        const std::int32_t databaseID = dataContext.GetDatabaseID(database);
        // The site must be tested before it is dereferenced below, and a negative database id is
        // treated as not found.
        if (site && databaseID >= 0) {
            const WebReportsDataContext::ComputerGroupHandle group =
                dataContext.FindComputerGroup(VNTPatchelID{*site, static_cast<std::int32_t>(number)}, databaseID);
            // The handle may only be dereferenced when it is not at the end. A group named Servers
            // in db1 is shown as Servers(db1).
            if (!group.AtEnd()) shown = group->second.Name + "(" + database + ")";
        }
        lines += summary.Line(writer.EscapeText(shown, true, true));
    }
    const bool include = groups.mode == kFilterInclude;
    const std::string id = Prefix(filter) + (include ? "IncludeGroupFilter" : "ExcludeGroupFilter");
    return summary.Block(LocalizeHtml(include ? "Include Computer Group: " : "Exclude Computer Group: "), id,
                         id + "img", lines);
}

std::string DescribeFilter(WebReportsHTML& writer, const JavaScriptIncludeList& scripts,
                           WebReportsDataContext& dataContext, const WebReportsUser& user,
                           const WebReportsFilter& filter) {
    // The order of the operands fixes the order on the page, but C++ does not fix the order in
    // which these calls run. The parts must therefore not rely on one another's side effects.
    return DescribeDatabaseFilter(writer, scripts, dataContext, user, filter) +
           DescribeSiteFilter(writer, scripts, user, filter) + DescribeColumnFilters(writer, scripts, user, filter) +
           DescribePatchelFilter(writer, scripts, dataContext, user, filter) +
           DescribeLastReportTimeFilter(writer, filter) + DescribeActiveDirectoryFilter(writer, filter) +
           DescribeComputerGroupFilter(writer, scripts, dataContext, user, filter);
}

void WriteFilterDescription(WebReportsHTML& writer, const JavaScriptIncludeList& scripts,
                            WebReportsDataContext& dataContext, const WebReportsUser& user,
                            const WebReportsFilter& filter) {
    // The text is already markup, so it is written without further escaping. It is passed on only
    // once complete: if a malformed group value throws, this WriteText is not reached.
    writer.WriteText(DescribeFilter(writer, scripts, dataContext, user, filter));
}

// Draws an outer table whose first cell, widthPercent wide, holds the bar, with an optional second
// cell for trailing. The fraction is scaled by 100, so 0.5 means half full. In modes other than
// normal and printable it writes nothing.
void WritePercentageBar(WebReportsHTML& writer, double fraction, const Html& trailing, int widthPercent,
                        std::string_view colour) {
    if (!writer.IsNormal() && !writer.IsPrintable()) return;
    const double p = fraction * 100;
    writer.StartTable("width=\"100%\" border=\"0\"");
    writer.StartRow("");
    writer.StartCell("width=\"" + std::to_string(widthPercent) + "%\"");
    // The grey background of this inner table is what shows as the unfilled part of the bar.
    writer.StartTable("width=\"100%\" border=\"0\" bgcolor=#d0d0d0");
    writer.StartRow("");
    std::string bar;
    if (p > 0) {
        char width[32];
        // Shares below one percent are drawn one percent wide so that a sliver stays visible:
        // 0.005 gives p = 0.5 and a width of 1, while the label still uses 0.5. The buffer has
        // ample room, as 16 significant digits with sign, point and exponent need fewer than 32
        // characters.
        std::snprintf(width, sizeof width, "%.16g", p < 1 ? 1.0 : p);
        bar = "width=\"" + std::string(width) + "%\" bgcolor=" + std::string(colour);
    }
    // The share above which the label fits inside the coloured part; a narrower bar needs a larger
    // share. The division is between integers: a width of 70 gives 1 * 7 = 7, and a width of 30
    // gives 3 * 7 = 21. The test also keeps a width of 0 from dividing by zero.
    const int threshold = widthPercent > 0 ? (100 / widthPercent) * 7 : 7;
    const Html label = Html::Fixed(p, 2) + Html::Literal("%");
    Html barText = writer.Spaces(1), greyText;
    // At zero the first cell has no width or colour and carries the label on the grey. With a
    // threshold of 7, a share of 50 puts the label in the coloured cell, while 5, or exactly 7,
    // puts it in the grey cell.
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
    // At exactly 0 or 100 the first cell fills the row by itself. Otherwise the second cell is
    // needed to take up the rest, even when its text is empty.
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

void WriteCompletionBar(WebReportsHTML& writer, double fraction) {
    WritePercentageBar(writer, fraction, MakeHelpLink(writer, 12), 70, "#1AE92D");
}
