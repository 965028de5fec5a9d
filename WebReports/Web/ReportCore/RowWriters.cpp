/*
 * Builds the column tables that report pages use to draw and sort lists of stored reports,
 * scheduled activities, comments, analyses, Patchels, components and property values. The tables
 * are function-local statics, built on the first call and then shared. A column joins a kind and a
 * heading to a lambda that renders one cell and, where rows can be ordered by it, a lambda that
 * compares two rows. What belongs to one page (writer, link parameters, data context, favourites)
 * reaches the lambdas as an argument on each call and must not be captured, since the tables
 * outlive the page. Cells return Html, so plain text goes through Escaped or a link maker first.
 */
#include "WebReports/Web/ReportCore/RowWriters.h"

#include <cstdio>

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/Time/Clock.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/ScheduledActivities/ScheduledActivity.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

// One cell per column: the writer's text for each kind, written as markup.
template <typename CellText>
void WriteCells(const ReportTableContext& context, const HtmlAttributes& attributes, CellText cellText) {
    // Cells come out in the order of context.columns. The callback is given just the column's
    // kind, so it has to have an answer for each kind the list can hold.
    for (std::size_t i = 0; i < context.columns.Count(); ++i) {
        context.writer.StartStripedCell(attributes);
        context.writer.WriteText(cellText(context.columns.At(i).kind));
        context.writer.EndCell();
    }
}

// Present values before missing ones.
template <typename T, typename Compare>
int CompareOptional(const std::optional<T>& a, const std::optional<T>& b, Compare compare) {
    // compare runs only when both values are present, so it may take plain references. With 5
    // against a missing value the result is -1, the other way round it is 1, and two missing
    // values are equal.
    if (a && b) return compare(*a, *b);
    if (a) return -1;
    if (b) return 1;
    return 0;
}

// Ranks run from 1 for Low to 4 for Critical. The match is exact and case-sensitive, so
// "critical", an unknown word and a missing severity all give 0. The Source Severity column reads
// 0 as "no rank" and may then fall back to comparing the text.
int SeverityRank(const std::optional<std::string>& severity) {
    if (!severity) return 0;
    if (*severity == "Critical") return 4;
    if (*severity == "Important") return 3;
    if (*severity == "Moderate") return 2;
    if (*severity == "Low") return 1;
    return 0;
}

// ConvertToOffset changes the object in place, so the moment stays the same and only its
// presentation moves to the local offset. The comment list formats its times from this.
ZonedTime LocalTime(std::int64_t seconds) {
    ZonedTime time = ZonedTimeFromSeconds(seconds);
    time.ConvertToOffset(GetLocalUTCOffset());
    return time;
}

}  // namespace

// ---- Stored reports ----

StoredReportRow MakeStoredReportRow(WebReportsDataContext& context, const WebReport& report) {
    // Flattens a WebReport into the plain fields the cells need. It is called again for each cell
    // that is drawn, so work added here is repeated for every column of every row.
    StoredReportRow row;
    // A report without a site keeps siteID empty. StoredReportIdentifier, the Sitename cell and
    // the favourite lookup all depend on that to tell the two sorts of report apart.
    if (report.id.Site) {
        row.siteID = *report.id.Site;
        row.siteDisplayName = context.GetSiteDisplayName(*report.id.Site);
    }
    // The ID is held as a signed number, and StoredReportIdentifier casts it back to unsigned for
    // reports with a site. An ID of 3000000000 is stored here as -1294967296 and becomes
    // 3000000000 again in the identifier.
    row.reportID = static_cast<std::int32_t>(report.id.ObjectID);
    row.name = report.name;
    row.type = report.type;
    row.category = report.category;
    row.source = report.source;
    // The data field is taken as an address for external reports only; for other types url stays
    // empty. StoredReportNameCell decides whether to use url by testing the type against 1, so the
    // two tests have to agree or a name would link to an empty address.
    row.url = report.type == WebReport::kExternal ? report.data : std::string();
    row.owner = report.username;
    row.isPublic = report.isPublic;
    return row;
}

namespace {

// With a site the identifier combines the site's display name and the number; without one it is
// the bare number, such as "42". Links, checkboxes and the favourite form all take the identifier
// from here, so the pages that receive it see one format.
std::string StoredReportIdentifier(const StoredReportRow& report) {
    return report.siteID ? MakeObjectIdentifier(report.siteDisplayName, static_cast<std::uint32_t>(report.reportID))
                         : std::to_string(report.reportID);
}

// The result carries no leading "?" or "&"; callers add the separators themselves.
std::string StoredReportIDPart(const StoredReportRow& report) {
    return URLParameter::WithValue("ReportID", StoredReportIdentifier(report)).ToQueryPart();
}

// A link to one of the report pages for the report.
Html StoredReportPageLink(WebReportsHTML& w, const StoredReportRow& report, const char* page, const char* word,
                          bool idFirst) {
    // idFirst changes only the order of the two query parts: true puts ReportID before page, as
    // the copy link does, and false puts page first, as the edit link does. The word is looked up
    // as localized text before it becomes the link's label.
    const std::string idPart = StoredReportIDPart(report);
    const std::string pagePart = URLParameter::WithValue("page", page).ToQueryPart();
    return MakeReportsLink(w.GetOutputMode(), idFirst ? idPart + "&" + pagePart : pagePart + "&" + idPart,
                           LocalizeText(word));
}

// The cell is an optional "[?]" help link followed by the report's name as a link. Both the Name
// column and the one with a checkbox use it, so a change here shows in both.
Html StoredReportNameCell(WebReportsHTML& w, const StoredReportRow& report) {
    const std::string idPart = StoredReportIDPart(report);
    Html cell;
    if (w.IsNormal()) {
        // The help link opens a small window through an onclick script, so it is written in normal
        // output mode only; other modes get the name link alone. The address lands inside a script
        // string that is itself inside an HTML attribute, which is why it goes through
        // EscapedScriptInAttribute and not the ordinary Escaped.
        const std::string description =
            "/webreports?" + idPart + "&" + URLParameter::WithValue("page", "StoredReportDescription").ToQueryPart();
        cell += Html::Literal("<a onclick=\"window.open('") + w.EscapedScriptInAttribute(description) +
                Html::Literal(
                    "', '_blank', 'width=400,height=250,resizable=yes,status=yes,scrollbars=yes');\" "
                    "onmouseover=\"this.style.cursor='help'\" style=\"font-size: 10px; color: "
                    "#6699cc\">[?]</a>");
        cell += w.Spaces(2);
    }
    // Type 1 links straight to the report's own address. Any other type opens the Report page with
    // the report's identifier.
    const std::string target =
        report.type == 1 ? report.url : "/webreports?page=Report&" + idPart;  // MakeLink refuses script targets
    return cell + w.MakeLink(target, report.name);
}

// A column of the report lists: its cell from the report's fields, its
// order CompareWebReportsByColumn's for its kind.
StoredReportTable::Column StoredReportColumn(std::int32_t kind, const char* heading, bool sortable,
                                             Html (*cell)(const StoredReportCells&, const StoredReportRow&)) {
    // The cell argument is a plain function pointer, so the lambdas given to StoredReportColumn
    // cannot capture anything and must get all they need from their two parameters. The wrapper
    // turns the WebReport into a StoredReportRow before calling it.
    return {kind, heading, sortable,
            [cell](const StoredReportCells& c, const WebReport& report) {
                return cell(c, MakeStoredReportRow(c.table.dataContext, report));
            },
            [kind](const WebReport& a, const WebReport& b, const RowSortContext& context) {
                // Sorting works on the WebReport itself and passes on the column's kind, so a new
                // sortable column made this way also needs an order for its kind in
                // CompareWebReportsByColumn.
                return CompareWebReportsByColumn(a, b, context.dataContext, kind);
            }};
}

}  // namespace

// The edit, favourite and copy columns are written out in full instead of through
// StoredReportColumn: they are not sortable and so carry an empty comparison, and some of them
// need the viewing user or the favourites as well as the row.
const StoredReportTable& StoredReportColumns() {
    using Cells = StoredReportCells;
    using Row = StoredReportRow;
    static const StoredReportTable columns({
        StoredReportColumn(ColumnKind::kName, "Name", true,
                           [](const Cells& c, const Row& r) { return StoredReportNameCell(c.table.writer, r); }),
        StoredReportColumn(ColumnKind::kNameWithCheckbox, "Name", true,
                           [](const Cells& c, const Row& r) {
                               WebReportsHTML& w = c.table.writer;
                               // The checkbox's value is the same identifier the links carry, so a
                               // posted selection names a report in the same way as a ReportID
                               // parameter.
                               return w.MakeCheckbox(Html(), "ReportCheckBox", StoredReportIdentifier(r), "", false,
                                                     "HighlightRow( this );") +
                                      StoredReportNameCell(w, r);
                           }),
        StoredReportColumn(
            ColumnKind::kSiteName, "Sitename", true,
            [](const Cells& c, const Row& r) { return r.siteID ? c.table.writer.Escaped(r.siteDisplayName) : Html(); }),
        StoredReportColumn(ColumnKind::kCategory, "Category", true,
                           [](const Cells& c, const Row& r) { return c.table.writer.Escaped(r.category); }),
        StoredReportColumn(ColumnKind::kSource, "Source", true,
                           [](const Cells& c, const Row& r) { return c.table.writer.Escaped(r.source); }),
        StoredReportColumn(ColumnKind::kCreator, "Creator", true,
                           [](const Cells& c, const Row& r) {
                               // The owner's name is shown for public reports only. A private
                               // report gets a single space, which keeps the cell from being
                               // empty.
                               return r.isPublic ? c.table.writer.Escaped(r.owner) : c.table.writer.Spaces(1);
                           }),
        {ColumnKind::kEditLink,
         " ",
         false,
         [](const Cells& c, const WebReport& report) {
             const Row r = MakeStoredReportRow(c.table.dataContext, report);
             // The link is drawn for administrators and for the report's owner; anyone else gets
             // an empty cell. Names are matched with SameUserName and not with ==, so this follows
             // the same idea of equal names as that function.
             if (!c.user.IsAdmin() && !SameUserName(c.user.GetName(), r.owner)) return Html();
             // Type 0 is labelled "rename" and other types "edit", but both labels lead to the
             // EditStoredReport page.
             return StoredReportPageLink(c.table.writer, r, "EditStoredReport", r.type == 0 ? "rename" : "edit", false);
         },
         {}},
        {ColumnKind::kFavorite,
         "Favorite",
         false,
         [](const Cells& c, const WebReport& report) {
             const Row r = MakeStoredReportRow(c.table.dataContext, report);
             WebReportsHTML& w = c.table.writer;
             // The lookup works only if the favourites set was filled with keys of the same form,
             // the site ID (empty for none) together with the report number.
             const bool favourite = c.favourites.count(ReportIdentity(r.siteID, r.reportID)) != 0;
             const Html word = Html::Literal("<SPAN style=\"width: 2em;\">") +
                               (favourite ? LocalizeHtml("Yes") : LocalizeHtml("No")) + Html::Literal("</SPAN>");
             // These literals are the action names handed to SubmitFavoriteForm, so they must stay
             // untranslated; only the visible word and label are localized.
             const Html change = favourite ? Html::Literal("RemoveFavoriteReport") : Html::Literal("AddFavoriteReport");
             const Html text = w.Escaped(LocalizeText(favourite ? "[remove]" : "[add]"));
             // Outside normal mode the cell is just Yes or No, since the add and remove links need
             // script.
             if (!w.IsNormal()) return word;
             // A favourite changes only through the page's posted form
             // (SubmitFavoriteForm), which carries the login's form token.
             return word + Html::Literal("<a href=\"#\" onclick=\"return SubmitFavoriteForm('") + change +
                    Html::Literal("', '") + w.EscapedScriptInAttribute(StoredReportIdentifier(r)) +
                    Html::Literal("');\">") + text + Html::Literal("</a>");
         },
         {}},
        {ColumnKind::kCopyLink,
         " ",
         false,
         [](const Cells& c, const WebReport& report) {
             return StoredReportPageLink(c.table.writer, MakeStoredReportRow(c.table.dataContext, report), "SaveReport",
                                         "copy", true);
         },
         {}},
    });
    return columns;
}

// ---- Scheduled activities ----

const std::string& ScheduledActivitySortNames::Of(const ScheduledActivity& activity) const {
    // Looks the name up by activity ID and computes it only on the first request, so a sort calls
    // displayName_ once per activity and not once per comparison. A stored name is not refreshed,
    // so an instance should not outlive the data it was filled from. The Name comparison holds two
    // returned references at once, so names_ must be a container in which an insertion leaves
    // earlier references valid.
    const auto found = names_.find(activity.GetID());
    if (found != names_.end()) return found->second;
    return names_[activity.GetID()] = displayName_(activity);
}

// The local helpers cell, link and byNumber build the column lambdas. The table outlives the call
// that creates it, so whatever a column lambda captures from here is captured by value.
const ScheduledActivityTable& ScheduledActivityColumns() {
    using Cells = ScheduledActivityCells;
    // A disabled activity's cells in italics.
    const auto cell = [](auto text) {
        // Wraps a text lambda so that the italics are decided in one place. The wrapper also
        // reorders the arguments: the text lambda receives the writer, the activity and then the
        // whole cells context, which most of them ignore.
        return [text](const Cells& c, const ScheduledActivity& activity) {
            const Html markup = text(c.table.writer, activity, c);
            return activity.IsDisabled() ? Html::Literal("<i>") + markup + Html::Literal("</i>") : markup;
        };
    };
    const auto link = [](const Cells& c, const ScheduledActivity& activity, std::string_view text) {
        return MakeScheduledActivityLink(c.table.writer.GetOutputMode(), c.table.linkParameters, activity.GetID(),
                                         text);
    };
    // The order of a number the activity gives.
    const auto byNumber = [](std::int32_t (ScheduledActivity::*number)() const) {
        // Takes a pointer to a getter and compares what it returns for the two rows. The getter
        // must be const, take nothing and return std::int32_t.
        return [number](const ScheduledActivity& a, const ScheduledActivity& b, const RowSortContext&) {
            return CompareValues((a.*number)(), (b.*number)());
        };
    };
    static const ScheduledActivityTable columns(
        {
            {ColumnKind::kCheckbox, "", false,
             cell([](WebReportsHTML& w, const ScheduledActivity& activity, const Cells&) {
                 return w.MakeCheckbox(Html(), "ScheduledID", std::to_string(activity.GetID()), "ScheduledIDID", false,
                                       "");
             })},
            {ColumnKind::kNumber, "ID", true,
             cell([link](WebReportsHTML&, const ScheduledActivity& activity, const Cells& c) {
                 return link(c, activity, std::to_string(activity.GetID()));
             }),
             byNumber(&ScheduledActivity::GetID)},
            {ColumnKind::kCreator, "Creator", true,
             cell([](WebReportsHTML& w, const ScheduledActivity& activity, const Cells&) {
                 return w.Escaped(activity.GetUsername());
             }),
             [](const ScheduledActivity& a, const ScheduledActivity& b, const RowSortContext&) {
                 return CompareSortValues(a.GetUsername(), b.GetUsername());
             }},
            {ColumnKind::kType, "Type", true,
             cell([](WebReportsHTML& w, const ScheduledActivity& activity, const Cells&) {
                 // The cell shows the type's name but the rows are ordered by the number from
                 // GetType, so a sorted list groups equal types without being alphabetical.
                 return w.Escaped(activity.GetTypeName());
             }),
             byNumber(&ScheduledActivity::GetType)},
            {ColumnKind::kName, "Name", true,
             cell([link](WebReportsHTML&, const ScheduledActivity& activity, const Cells& c) {
                 return link(c, activity, c.displayName(activity));
             }),
             [](const ScheduledActivity& a, const ScheduledActivity& b, const RowSortContext& context) {
                 // Sorting by name needs a ScheduledActivitySortNames in the sort context's
                 // extras; a caller that sorts this column has to put it there first. The cell
                 // itself uses c.displayName, so both should be given the same naming function for
                 // the order to match what is shown.
                 const ScheduledActivitySortNames& names = context.GetExtras<ScheduledActivitySortNames>();
                 return CompareSortValues(names.Of(a), names.Of(b));
             }},
            {ColumnKind::kOptions, "Options", true,
             cell([](WebReportsHTML& w, const ScheduledActivity& activity, const Cells&) {
                 return w.Escaped(activity.GetOptionsText());
             }),
             [](const ScheduledActivity& a, const ScheduledActivity& b, const RowSortContext&) {
                 // The order comes from the text of FormatActivityActions, while the cell shows
                 // GetOptionsText. Both texts are built again for each comparison.
                 return CompareSortValues(FormatActivityActions(a), FormatActivityActions(b));
             }},
            {ColumnKind::kStartTime, "Start Time", true,
             cell([](WebReportsHTML& w, const ScheduledActivity& activity, const Cells&) {
                 return w.Escaped(FormatShortLocalDateTime(activity.GetStartTime()));
             }),
             byNumber(&ScheduledActivity::GetStartTime)},
            {ColumnKind::kExpireTime, "Expire Time", true,
             cell([](WebReportsHTML& w, const ScheduledActivity& activity, const Cells&) {
                 // An end time of 0 means the activity has no end and is shown as "None". The
                 // comparison uses the raw number, so these rows sort ahead of those with a real
                 // end time.
                 return w.Escaped(activity.GetEndTime() != 0 ? FormatShortLocalDateTime(activity.GetEndTime())
                                                             : LocalizeText("None"));
             }),
             byNumber(&ScheduledActivity::GetEndTime)},
            {ColumnKind::kNextTimeOrDate, "Next Time", true,
             cell([](WebReportsHTML& w, const ScheduledActivity& activity, const Cells&) {
                 // The tests run from the strongest state to the weakest, and the first match
                 // wins. A disabled activity says so even if it has a next attempt, and a next
                 // attempt is shown even if the end time has passed.
                 if (activity.IsDisabled()) return Html::Literal("Disabled");
                 if (activity.GetNextAttempt() != 0)
                     return w.Escaped(FormatShortLocalDateTime(activity.GetNextAttempt()));
                 // The test for 0 has to come along with the comparison: an activity with no end
                 // has end time 0, which is less than the current time and would otherwise read as
                 // expired. With no next attempt, an end time of 1000 and a current time of 2000,
                 // the cell says "Expired".
                 if (activity.GetEndTime() != 0 && activity.GetEndTime() < CurrentTimeInSeconds())
                     return w.Escaped(LocalizeText("Expired"));
                 if (ScheduledActivity::RunsOnChange(activity)) return w.Escaped(LocalizeText("On Refresh"));
                 return w.Escaped(LocalizeText("None"));
             }),
             [](const ScheduledActivity& a, const ScheduledActivity& b, const RowSortContext&) {
                 // Activities that have not expired come before expired ones.
                 const int expired = CompareValues(a.IsExpired() ? 1 : 0, b.IsExpired() ? 1 : 0);
                 // When expired is 0 both rows are in the same state, so testing a alone is
                 // enough: two expired rows are equal whatever their next attempts. Two live rows
                 // go on to be compared by next attempt, where 0, meaning none, comes first.
                 if (expired != 0 || a.IsExpired()) return expired;
                 return CompareValues(a.GetNextAttempt(), b.GetNextAttempt());
             }},
            {ColumnKind::kPeriod, "Period", true,
             cell([](WebReportsHTML& w, const ScheduledActivity& activity, const Cells&) {
                 // An interval of -1 means there is no period, so it must be caught before
                 // FormatDuration. The cell then tells activities that run on change from those
                 // that do not repeat.
                 if (activity.GetScheduleInterval() == -1)
                     return w.Escaped(LocalizeText(ScheduledActivity::RunsOnChange(activity) ? "On Refresh" : "None"));
                 return w.Escaped(FormatDuration(activity.GetScheduleInterval()));
             }),
             byNumber(&ScheduledActivity::GetScheduleInterval)},
        },
        ScheduledActivityTable::UnknownKind::kEqual);
    return columns;
}

// ---- Users, contacts, comments ----

const CommentTable& CommentColumns() {
    static const CommentTable columns({
        {ColumnKind::kName, "Operator", true,
         [](const CommentCells& c, const Comment& comment) {
             const HTMLOutputMode mode = c.table.writer.GetOutputMode();
             // The user name is passed twice, once to identify the operator and once as the link's
             // text.
             return MakeOperatorLink(mode, c.table.linkParameters, c.databaseName, comment.UserName, comment.UserName);
         },
         [](const Comment& a, const Comment& b, const RowSortContext&) {
             // Compares the names character by character, so case counts: "Zoe" comes before
             // "adam". The result of std::string::compare can be any positive or negative number
             // and is brought down to -1, 0 or 1.
             const int compared = a.UserName.compare(b.UserName);
             return compared < 0 ? -1 : (compared > 0 ? 1 : 0);
         }},
        {ColumnKind::kNextTimeOrDate, "Time", true,
         [](const CommentCells& c, const Comment& comment) {
             return c.table.writer.Escaped(FormatShortDateTime(LocalTime(comment.Time.GetSeconds())));
         },
         [](const Comment& a, const Comment& b, const RowSortContext&) {
             // Orders by the stored time and not by the formatted text, so the display format can
             // change without affecting the sort. Only the less-than operator is needed.
             return a.Time < b.Time ? -1 : (b.Time < a.Time ? 1 : 0);
         }},
        {ColumnKind::kPercentageOrProperty, "Comment", true,
         [](const CommentCells& c, const Comment& comment) { return c.table.writer.Escaped(comment.Text); },
         [](const Comment& a, const Comment& b, const RowSortContext&) { return CompareSortValues(a.Text, b.Text); }},
    });
    return columns;
}

ReportColumnList CommentTableColumns() {
    // The kinds are listed by hand, in the order the columns are to appear, so a column added to
    // CommentColumns has to be added here too before it is chosen.
    return CommentColumns().Choose({ColumnKind::kName, ColumnKind::kNextTimeOrDate, ColumnKind::kPercentageOrProperty});
}

// ---- Actions and analyses ----

const ComputerAnalysisTable& ComputerAnalysisColumns() {
    using Row = AnalysisRow;
    using Cells = ReportTableContext;
    static const ComputerAnalysisTable columns({
        {ColumnKind::kName, "Name", true,
         [](const Cells& c, const Row& analysis) {
             const std::string database = c.dataContext.GetDatabaseName(analysis.databaseID);
             // The AnalysisID value joins the site's link name and the analysis number with a
             // slash, such as "SiteA/12". It goes through URLParameter as one value, so the slash
             // is part of the parameter and not of the path. Note that the link uses siteLinkName,
             // while the Sitename column shows siteName.
             std::string address =
                 "/webreports?page=SingleAnalysisReport&" +
                 URLParameter::WithValue("AnalysisID", analysis.siteLinkName + "/" + std::to_string(analysis.number))
                     .ToQueryPart() +
                 "&" + URLParameter::WithValue("AnalysisDB", database).ToQueryPart() + "&" +
                 URLParameter::WithNumber("AnalysisInteger", static_cast<std::int32_t>(analysis.activationNumber))
                     .ToQueryPart();
             // linkParameters is appended as it stands, so it must already be in query form
             // without a leading "&". The test avoids an address that ends in a bare "&".
             if (!c.linkParameters.empty()) address += "&" + c.linkParameters;
             return c.writer.MakeLink(address, analysis.name);
         },
         [](const Row& a, const Row& b, const RowSortContext&) { return CompareSortValues(a.name, b.name); }},
        {ColumnKind::kSiteName, "Sitename", true,
         [](const Cells& c, const Row& analysis) { return c.writer.Escaped(analysis.siteName); },
         [](const Row& a, const Row& b, const RowSortContext&) { return CompareSortValues(a.siteName, b.siteName); }},
        {ColumnKind::kDatabase,
         "Database",
         true,
         [](const Cells& c, const Row& analysis) {
             return c.writer.Escaped(c.dataContext.GetDatabaseName(analysis.databaseID));
         },
         {}},
        {ColumnKind::kOperator, "Activated By", true,
         [](const Cells& c, const Row& analysis) {
             // With no activating user there is nobody to link to, so the cell holds a single
             // space in place of an operator link with an empty name.
             if (analysis.activatedBy.empty()) return c.writer.Spaces(1);
             return MakeOperatorLink(c.writer.GetOutputMode(), c.linkParameters,
                                     c.dataContext.GetDatabaseName(analysis.databaseID), analysis.activatedBy,
                                     analysis.activatedBy);
         },
         [](const Row& a, const Row& b, const RowSortContext&) {
             return CompareSortValues(a.activatedBy, b.activatedBy);
         }},
        {ColumnKind::kStartTime, "Time Activated", true,
         [](const Cells& c, const Row& analysis) { return c.writer.Escaped(analysis.activationTime); },
         [](const Row& a, const Row& b, const RowSortContext&) {
             return CompareSortValues(a.activationTime, b.activationTime);
         }},
        {ColumnKind::kActivationStatus, "Status", true,
         [](const Cells& c, const Row& analysis) { return c.writer.Escaped(analysis.status); },
         [](const Row& a, const Row& b, const RowSortContext&) { return CompareSortValues(a.status, b.status); }},
    });
    return columns;
}

int CompareRowsByColumn(const AnalysisRow& a, const AnalysisRow& b, const RowSortContext& context,
                        const ReportColumn& column) {
    return ComputerAnalysisColumns().CompareRows(a, b, context, column);
}

// ---- Patchels ----

const PatchelTable& PatchelColumns() {
    using Row = PatchelListRow;
    using Cells = ReportTableContext;
    // The link to the row's Patchel, Task or Baseline.
    const auto contentLink = [](const Cells& c, const PatchelRowFields& p, std::string_view text) {
        const HTMLOutputMode mode = c.writer.GetOutputMode();
        // 1 is a Task and 2 is a Baseline; any other value is linked as a Patchel.
        if (p.contentType == 1) return MakeTaskLink(mode, c.linkParameters, p.siteDisplayName, p.id, text);
        if (p.contentType == 2) return MakeBaselineLink(mode, c.linkParameters, p.siteDisplayName, p.id, text);
        return MakePatchelLink(mode, c.linkParameters, p.siteDisplayName, p.id, text);
    };
    // An optional field's text.
    const auto field = [](std::optional<std::string> PatchelRowFields::*member) {
        return [member](const Cells& c, const Row& row) {
            // The row's fields are dereferenced here without a test, as in the other cell lambdas
            // of this table. That relies on rows without fields being taken over by the whole-row
            // function at the end of the table. A missing value gives an empty cell.
            const std::optional<std::string>& value = (*row.fields).*member;
            return value ? c.writer.Escaped(*value) : Html();
        };
    };
    // A count: a Patchel's links to its computers or actions, a Task's or a
    // Baseline's to itself.
    using CountLink = Html (*)(HTMLOutputMode, std::string_view, std::string_view, std::uint32_t, std::uint32_t);
    const auto count = [contentLink](std::uint32_t PatchelCounts::*member, CountLink patchelLink) {
        return [contentLink, member, patchelLink](const Cells& c, const Row& row) {
            const PatchelRowFields& p = *row.fields;
            const std::uint32_t number = row.counts.*member;
            // For a Patchel a count of 7 links to the list of the 7 computers or actions, through
            // the function the column supplies. For a Task or Baseline the 7 is just the text of a
            // link to the item itself, and patchelLink is not used.
            return p.contentType == 0
                       ? patchelLink(c.writer.GetOutputMode(), c.linkParameters, p.siteDisplayName, p.id, number)
                       : contentLink(c, p, std::to_string(number));
        };
    };
    // A comparison of rows that show their columns; a row without fields
    // equals every row.
    const auto shown = [](auto compare) {
        return [compare](const Row& a, const Row& b, const RowSortContext&) {
            // Both pointers are tested before compare runs, so comparisons passed to shown may
            // dereference the fields of either row. Those that read fields have to be wrapped in
            // it.
            return a.fields && b.fields ? compare(a, b) : 0;
        };
    };
    const auto byText = [shown](std::optional<std::string> PatchelRowFields::*member) {
        return shown([member](const Row& a, const Row& b) {
            // Missing values go last, but an empty string counts as present, so the order is "",
            // then "A", then missing. The text is compared character by character with case
            // counting, unlike the Name column, which uses CompareSortValues.
            return CompareOptional(
                (*a.fields).*member, (*b.fields).*member,
                [](const std::string& x, const std::string& y) { return x.compare(y) < 0 ? -1 : (x == y ? 0 : 1); });
        });
    };
    // The counts as the page counted them (signed).
    const auto byCount = [shown](std::uint32_t PatchelCounts::*member) {
        return shown([member](const Row& a, const Row& b) {
            // The cast affects the order only: a count of 4294967295 compares as -1 and sorts
            // before 0, while its cell still prints the unsigned number.
            return CompareValues(static_cast<std::int32_t>(a.counts.*member),
                                 static_cast<std::int32_t>(b.counts.*member));
        });
    };
    static const PatchelTable columns(
        {
            {ColumnKind::kPatchelID, "", true,
             [contentLink](const Cells& c, const Row& row) {
                 return contentLink(c, *row.fields, std::to_string(row.fields->id));
             },
             shown([](const Row& a, const Row& b) { return CompareValues(a.fields->id, b.fields->id); })},
            {ColumnKind::kPatchelName, "Name", true,
             [contentLink](const Cells& c, const Row& row) { return contentLink(c, *row.fields, row.fields->name); },
             shown([](const Row& a, const Row& b) { return CompareSortValues(a.fields->name, b.fields->name); })},
            {ColumnKind::kSiteName, "Sitename", true,
             [](const Cells& c, const Row& row) { return c.writer.Escaped(row.fields->siteDisplayName); },
             shown([](const Row& a, const Row& b) { return CompareSortValues(a.siteSortName, b.siteSortName); })},
            {ColumnKind::kAffected, "Affected Computers", true,
             count(&PatchelCounts::affected, &MakeRelevantComputersLink), byCount(&PatchelCounts::affected)},
            {ColumnKind::kRemediated, "Remediated Computers", true,
             count(&PatchelCounts::remediated, &MakeRemediatedComputersLink), byCount(&PatchelCounts::remediated)},
            {ColumnKind::kDeployedActions, "Deployed Actions", true,
             count(&PatchelCounts::openActions, &MakeOpenActionsLink), byCount(&PatchelCounts::openActions)},
            {ColumnKind::kCategory, "Category", true, field(&PatchelRowFields::category),
             byText(&PatchelRowFields::category)},
            {ColumnKind::kDownloadSize, "Download Size", true,
             [](const Cells& c, const Row& row) {
                 // There are three cases: an unknown size leaves the cell empty, a size of 0 or
                 // less says there is no download, and a positive size is formatted as bytes. The
                 // angle brackets in the message are why it must go through Escaped; unescaped, a
                 // browser would take it for a tag.
                 const std::optional<std::int64_t>& size = row.fields->downloadSize;
                 if (!size) return Html();
                 return c.writer.Escaped(*size > 0 ? FormatByteCount(static_cast<std::uint64_t>(*size))
                                                   : std::string("<no download>"));
             },
             shown([](const Row& a, const Row& b) {
                 return CompareOptional(
                     a.fields->downloadSize, b.fields->downloadSize, [](std::int64_t p, std::int64_t q) {
                         // Sizes are compared as unsigned, so a negative size becomes a very large
                         // number: -1 sorts after every positive size, though 0 sorts first.
                         // Missing sizes come after them all.
                         return CompareValues(static_cast<std::uint64_t>(p), static_cast<std::uint64_t>(q));
                     });
             })},
            {ColumnKind::kSource, "Source", true, field(&PatchelRowFields::source), byText(&PatchelRowFields::source)},
            {ColumnKind::kSourceID, "Source ID", true, field(&PatchelRowFields::sourceID),
             byText(&PatchelRowFields::sourceID)},
            {ColumnKind::kReleaseDate, "Source Release Date", true, field(&PatchelRowFields::releaseDate),
             shown([](const Row& a, const Row& b) {
                 // Compares the Date held in the row itself, not the text in fields that the cell
                 // shows, so the order follows the calendar whatever format the text has. Rows
                 // without a Date go last.
                 return CompareOptional(a.releaseDate, b.releaseDate, [](const Date& p, const Date& q) {
                     return p.IsBefore(q) ? -1 : (q.IsBefore(p) ? 1 : 0);
                 });
             })},
            {ColumnKind::kSeverity, "Source Severity", true, field(&PatchelRowFields::severity),
             shown([](const Row& a, const Row& b) {
                 const int rankA = SeverityRank(a.fields->severity);
                 const int rankB = SeverityRank(b.fields->severity);
                 // One known rank is enough to compare by rank, so an unknown or missing severity,
                 // at 0, sorts before Low at 1, and Critical at 4 comes at the end.
                 if (rankA > 0 || rankB > 0) return CompareValues(rankA, rankB);
                 // Reached only when neither severity has a rank. A missing one counts as empty
                 // text here, so this column does not put missing values last as the
                 // CompareOptional columns do.
                 return CompareSortValues(a.fields->severity.value_or(""), b.fields->severity.value_or(""));
             })},
            {ColumnKind::kCVE, "CVE", true, field(&PatchelRowFields::cve), byText(&PatchelRowFields::cve)},
            {ColumnKind::kSANS, "SANS", true, field(&PatchelRowFields::sans), byText(&PatchelRowFields::sans)},
        },
        PatchelTable::UnknownKind::kEqual, {}, [](const Cells& c, const Row& row) -> std::optional<std::vector<Html>> {
            // Returning nullopt leaves the row to the column lambdas. A row without fields gets a
            // single cell with the message instead, whatever columns were chosen, and so none of
            // the lambdas that dereference fields are needed for it.
            if (row.fields) return std::nullopt;
            return std::vector<Html>{c.writer.Escaped("<Patchel not found.>")};
        });
    return columns;
}

// ---- Components and property values ----

const ComponentTable& ComponentColumns() {
    using Row = ComponentRow;
    static const ComponentTable columns({
        {ColumnKind::kNumber, "Number", true,
         [](const ReportTableContext&, const Row& component) { return Html::Number(component.number); },
         [](const Row& a, const Row& b, const RowSortContext&) { return CompareValues(a.number, b.number); }},
        {ColumnKind::kName, "Component Name", true,
         [](const ReportTableContext& t, const Row& component) {
             // The name becomes a link only when the component has a Patchel to point at; the link
             // takes the site and ID from that Patchel but keeps the component's own name as its
             // text.
             return component.patchel
                        ? MakePatchelLink(t.writer.GetOutputMode(), t.linkParameters,
                                          component.patchel->siteDisplayName, component.patchel->id, component.name)
                        : t.writer.Escaped(component.name);
         },
         [](const Row& a, const Row& b, const RowSortContext&) { return CompareSortValues(a.name, b.name); }},
        {ColumnKind::kAffected, "Applicable Computer Count", true,
         [](const ReportTableContext& t, const Row& component) {
             // The second number is the sum of applicable and other, and unknown computers are
             // left out of it. With 3 applicable, 7 other and 2 unknown the cell reads "3/10 (2
             // unknown)". The column sorts on applicable alone, so 3/10 and 3/4 count as equal.
             std::string text =
                 std::to_string(component.applicable) + "/" + std::to_string(component.applicable + component.other);
             if (component.unknown != 0) {
                 // The suffix is a format string with a named placeholder, not joined pieces, so
                 // the number and the words around it are handled as one text. It is left out when
                 // there is nothing unknown.
                 FormatString unknown(" ({unknownCount} unknown)");
                 unknown.BindArgument(FormatUnsignedNumber(0, component.unknown));
                 text += FormatToText(unknown);
             }
             return t.writer.Escaped(text);
         },
         [](const Row& a, const Row& b, const RowSortContext&) { return CompareValues(a.applicable, b.applicable); }},
    });
    return columns;
}

const PropertyValueTable& PropertyValueColumns() {
    using Row = PropertyValueRow;
    using Cells = ReportTableContext;
    // "Multiple Results" stands for no one value: its value and count are
    // no links of their own.
    const auto link = [](const Cells& c, const Row& row, std::string_view text) {
        // Matches the row's value exactly against the English text, so whoever fills the rows must
        // use this same string, untranslated.
        if (row.value == "Multiple Results") return c.writer.Escaped(text);
        return c.writer.MakeLink(row.computersAddress, text);
    };
    const auto byCount = [](const Row& a, const Row& b, const RowSortContext&) {
        // Shared by the Count and Percentage columns. Ordering by count gives the order of the
        // percentages as long as the rows have the same total.
        return CompareValues(a.count, b.count);
    };
    static const PropertyValueTable columns({
        {ColumnKind::kName, "Name", true, [link](const Cells& c, const Row& row) { return link(c, row, row.value); },
         [](const Row& a, const Row& b, const RowSortContext&) { return CompareSortValues(a.value, b.value); }},
        {ColumnKind::kCount, "Count", true,
         [link](const Cells& c, const Row& row) {
             // For "Multiple Results" the helper would return plain text, so the count calls
             // MakeLink directly and does lead to the row's computers. In such a row only the
             // value in the Name column stays unlinked.
             return row.value == "Multiple Results" ? c.writer.MakeLink(row.computersAddress, std::to_string(row.count))
                                                    : link(c, row, std::to_string(row.count));
         },
         byCount},
        {ColumnKind::kPercentageOrProperty, "Percentage", true,
         [](const Cells&, const Row& row) {
             // A total of 0 leaves the cell empty and avoids a division by zero.
             if (row.total == 0) return Html();
             // Starting with 100.0 makes the whole calculation floating point; with integers a
             // share such as 1 of 3 would lose its fraction. That share is about 33.3333, is
             // narrowed to float, and is written with two decimals as 33.33%.
             return Html::Fixed(static_cast<double>(static_cast<float>(100.0 * row.count / row.total)), 2) +
                    Html::Literal("%");
         },
         byCount},
    });
    return columns;
}

// ---- Unmanaged assets ----
