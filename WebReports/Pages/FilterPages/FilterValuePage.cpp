// The filter value page, "FilterValueFrame": the values one filter class can
// take, from the user's visible data, with the request's choices selected;
// "+" posts the choice with the rest of the filter to "CreateFilter", "-" the
// filter without this class, "Back" returns.

#include <algorithm>
#include <set>
#include <unordered_set>

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Store/Patchel/PatchelStore.h"
#include "Store/Site/VNTSiteStore.h"
#include "WebReports/Base/ReportProgress/ColumnSorting.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Data/FilterParameters/FilterParameters.h"
#include "WebReports/Data/FilterRequests/ReportFilterRequests.h"
#include "WebReports/Data/Sessions/WebReportsSession.h"
#include "WebReports/Data/StoreWalks/RecordCursors.h"
#include "WebReports/Data/StoreWalks/RetrievedPropertySelector.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/FilterPages/ActiveDirectoryTree.h"
#include "WebReports/Pages/FilterPages/FilterPages.h"
#include "WebReports/Web/Frame/FilterSummary.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/SavedFilterLinks.h"
#include "WebReports/Web/Html/SelectLists.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

using Pairs = std::vector<OptionPair>;

// Changes ASCII A to Z only, whatever the locale; other bytes, such as those of a multi-byte
// letter, pass through unchanged. Texts that are to be compared after this call must both have
// gone through it.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

// Orders by the display text, not by the value that is posted. std::sort is not stable, so options
// with equal display texts may come out in any order.
void SortByDisplay(Pairs& pairs) {
    std::sort(pairs.begin(), pairs.end(),
              [](const OptionPair& a, const OptionPair& b) { return CompareSortValues(a.first, b.first) < 0; });
}

// Duplicates are judged by the posted value, not by the display text. Two entries with the same
// text and different values both stay, and for a repeated value the first display text wins.
void AddValueIfNew(const std::string& display, const std::string& value, Pairs& pairs, std::set<std::string>& seen) {
    if (seen.insert(value).second) pairs.emplace_back(display, value);
}

// Cuts the text at semicolons, trims blanks, tabs and line ends from both sides of a piece and
// drops pieces with nothing left. " A-1 ;;B-2" gives the pieces " A-1 ", "" and "B-2", so A-1 and
// B-2 are added.
void AddSemicolonSeparatedValues(const std::string& text, Pairs& pairs, std::set<std::string>& seen) {
    std::size_t start = 0;
    // The test is <= so that a text ending in ';' and an empty text still go through a last, empty
    // piece, which the check below drops.
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        std::string piece = text.substr(start, end - start);
        const std::size_t first = piece.find_first_not_of(" \t\r\n");
        const std::size_t last = piece.find_last_not_of(" \t\r\n");
        // A piece of blanks alone has no first character to keep. Without this case substr would
        // be called with npos and throw std::out_of_range.
        piece = first == std::string::npos ? std::string() : piece.substr(first, last - first + 1);
        if (!piece.empty()) AddValueIfNew(piece, piece, pairs, seen);
        // Steps over the semicolon. After the last piece end equals text.size(), so start becomes
        // size + 1 and the loop stops.
        start = end + 1;
    }
}

// Type 1 marks Include and 2 marks Exclude. With another number, such as the 0 that ComputerGroups
// can pass, neither option is marked and the browser shows the first one.
void WriteIncludeExcludeOptions(WebReportsHTML& writer, int type) {
    writer.WriteOption(LocalizeText("Include"), "Include", type == 1);
    writer.WriteOption(LocalizeText("Exclude"), "Exclude", type == 2);
}

void WriteTypeSelect(WebReportsHTML& writer, const std::string& name, int type) {
    writer.StartSelect(name, 1, false, "", "");
    WriteIncludeExcludeOptions(writer, type);
    writer.EndSelect();
}

// The state of one page body.
class FilterValueBody {
public:
    // Keeps references, so the arguments must outlive the body. The last one is the page's own
    // parameter set: what a method removes from it is also gone from the hidden inputs that
    // PrintReport writes afterwards.
    FilterValueBody(WebReportsHTML& writer, WebReportsDataContext& context, const WebReportsUser& user,
                    const JavaScriptIncludeList& scripts, URLParameters& forward)
        : writer_(writer), context_(context), user_(user), scripts_(scripts), forward_(forward) {}

    // The parameters that the "-" form posts. It starts as a copy of the page's parameters, and
    // the method for the chosen class takes that class's names out of it.
    URLParameters removal;
    // Set when a class has nothing to offer. PrintReport then writes a message and "Back" in place
    // of the row with "+" and "-".
    bool noValues = false;
    // Whether PrintReport writes the "+" button; SavedFilters clears it together with minus when
    // there is no filter to choose.
    bool plus = true;
    bool minus = true;
    // Built by PrintReport before Controls runs, because the tree's script has to be added before
    // the page start is written.
    WebReportsActiveDirectoryTree tree;
    // Maps an Active Directory choice, without its leading digit, to the number of that digit.
    // Choices with the digit 0 are not entered.
    std::map<std::string, int> adSelections;

    // Writes the cells for one filter class into a table row that the caller has already opened,
    // and takes the parameters that its inputs replace out of the forwarded set.
    void Controls(const std::string& filterClass, const std::string& property);
    // Writes complete forms of its own. HTML forms cannot be nested, so it has to run before the
    // form around Controls is opened.
    void CommentList();

private:
    // Moves the values of a parameter into the set and removes the parameter. If it stayed, the
    // old choice would be posted as a hidden input next to the new choice from the select. Without
    // the parameter the set is left as it was and the result is false.
    bool TakeSelectedValues(const std::string& name, std::set<std::string>& out, bool lowerCase) {
        if (!forward_.HasParameter(name)) return false;
        for (const std::string& value : forward_.GetParameter(name).GetValues())
            out.insert(lowerCase ? Lower(value) : value);
        forward_.Remove(name);
        return true;
    }
    void Cell() { writer_.StartCell("valign=\"top\""); }

    void SavedFilters();
    void Databases();
    void Sites();
    void ComputerProperty(const std::string& key);
    void ComputerGroups();
    void ActiveDirectory();
    void ReportTime();
    void PatchelProperty(const std::string& property);
    void CommentInputs(std::int32_t count);
    void ReleaseDateInputs();

    WebReportsHTML& writer_;
    WebReportsDataContext& context_;
    const WebReportsUser& user_;
    const JavaScriptIncludeList& scripts_;
    URLParameters& forward_;
};

// Offers the saved filters sorted by name. With none stored, a message takes the place of the
// select and both "+" and "-" are switched off, since there is nothing to submit.
void FilterValueBody::SavedFilters() {
    std::vector<WebReportsFilter> filters;
    context_.GetReportingDatabase().ReadAllSavedFilters(context_, filters);
    std::sort(filters.begin(), filters.end(), [](const WebReportsFilter& a, const WebReportsFilter& b) {
        return CompareSortValues(a.GetName(), b.GetName()) < 0;
    });
    Cell();
    writer_.WriteEscapedText(LocalizeText("Saved filter:"));
    if (filters.empty()) {
        plus = minus = false;
        writer_.WriteEscapedText(LocalizeText("No saved filters exist."));
    } else {
        // The list is as high as the number of filters, up to 25 rows: 3 filters give 3 rows, 40
        // give 25 rows and a scroll bar.
        WriteSavedFilterSelect(writer_, user_, filters, "SavedFilterName", "",
                               static_cast<int>(std::min<std::size_t>(filters.size(), 25)));
    }
    writer_.EndCell();
}

void FilterValueBody::Databases() {
    removal.Remove("Database");
    // Opens the database condition before the names are collected, so that the current choice does
    // not narrow the list it is made from. The choice itself comes back as the selected options,
    // read from the request below.
    context_.GetReportFilter().GetDatabases().IncludeAll();
    const std::set<std::string> names = context_.CollectVisibleDatabaseNames();
    if (names.empty()) {
        noValues = true;
        return;
    }
    std::set<std::string> selected;
    TakeSelectedValues("Database", selected, false);
    Cell();
    writer_.WriteEscapedText(LocalizeText("Database") + ":");
    WriteSetSelect(writer_, "Database", true, names, selected, 25, false);
    writer_.EndCell();
}

// Starts afresh: the earlier choice is dropped from both parameter sets, no option is preselected
// and the type is Include.
void FilterValueBody::Sites() {
    for (const char* name : {"SiteFilter", "SiteFilterType"}) {
        removal.Remove(name);
        forward_.Remove(name);
    }
    // A set, because the same site can occur in several databases and its name is to be offered
    // once.
    std::set<std::string> names;
    SessionsSnapshot snapshot;
    // The snapshot may be refused or may hold no sessions; the list then consists of the custom
    // sites alone.
    if (context_.GetSessions(snapshot) && snapshot.sessions != nullptr) {
        for (const auto& [database, session] : *snapshot.sessions) {
            const std::string databaseName = context_.GetDatabaseName(database);
            for (const auto& [site, record] : session->GetSiteStore().GetSiteMap()) {
                // The action site exists once per database, so its name carries the database to
                // keep them apart: for a database "Main" the option reads "ActionSite (Main)". The
                // filters below are asked about this same display name.
                const std::string display =
                    record.IsActionSite() ? "ActionSite (" + databaseName + ")" : std::string(record.Name);
                // A site must pass both the restriction filter and the current report filter to be
                // offered.
                if (context_.GetRestrictionFilter().GetSites().Accepts(display) &&
                    context_.GetReportFilter().GetSites().Accepts(display))
                    names.insert(display);
            }
        }
    }
    // Custom sites go into the same set, so one that shares its name with a listed site does not
    // add a second option.
    for (auto site = context_.BeginCustomSites(); !site.AtEnd(); site.Advance())
        names.insert(site->first.GetDisplayName());
    Cell();
    writer_.WriteEscapedText(LocalizeText("Type: "));
    WriteTypeSelect(writer_, "SiteFilterType", 1);
    writer_.EndCell();
    Cell();
    writer_.WriteEscapedText(LocalizeText("Site:"));
    WriteSetSelect(writer_, "SiteFilter", true, names, {}, 25, true);
    writer_.EndCell();
}

// Offers the results found for one property. The current choice is read first, then the property's
// condition is taken out of the report filter, and only then are results collected, so that values
// the condition would hide can be chosen too.
void FilterValueBody::ComputerProperty(const std::string& key) {
    const RetrievedPropertySelector selector = ParsePropertySelectorKey(context_, key);
    const std::string name = selector.name;
    // Two spellings are in use: the filter's conditions are looked up by the lowercased name,
    // while the request parameters are built from the name as the selector gives it.
    const std::string lowered = Lower(name);
    PropertyConditions& properties = context_.GetReportFilter().GetComputers().properties;
    std::set<std::string> selected;
    // The choice comes from the report filter, not from the request, and has to be copied before
    // the condition is removed further down. It is lowercased, as in ComputerGroups; these two are
    // the calls that pass true as the last argument of WritePairSelect.
    if (const PropertyCondition* condition = properties.Find(lowered))
        for (const std::string& value : condition->values) selected.insert(Lower(value));
    // A property without a condition starts as Include.
    const int type = properties.HasMode(lowered) ? properties.GetMode(lowered) : 1;
    // "PropertyFilter" lists the names of the filtered properties, so one name is handled and the
    // others stay. With the list OS, CPU and the page open for OS, the "-" set keeps CPU alone,
    // and the "+" set stays OS, CPU without a second OS.
    if (forward_.HasParameter("PropertyFilter")) {
        if (removal.HasParameter("PropertyFilter")) removal.GetParameter("PropertyFilter").RemoveValue(name);
        const std::vector<std::string>& listed = forward_.GetParameter("PropertyFilter").GetValues();
        if (std::find(listed.begin(), listed.end(), name) == listed.end()) forward_.AddValue("PropertyFilter", name);
    } else {
        forward_.AddValue("PropertyFilter", name);
    }
    // Has to come before PrepareVisibleSets, so that the visible computers are worked out without
    // this property's own condition.
    properties.Remove(lowered);
    context_.PrepareVisibleSets();
    // For a property OS these are "OSType" and "OSValues", the names of the two selects written
    // below. Left in the forwarded set, the old values would be posted beside the new ones.
    for (const std::string& suffix : {std::string("Type"), std::string("Values")}) {
        forward_.Remove(name + suffix);
        removal.Remove(name + suffix);
    }

    // The values of the property on the user's visible computers, once per
    // display text; computers without a result count as not reported.
    Pairs pairs;
    // Here duplicates are judged by display text: raw values that format to the same text share
    // one option, which posts the first raw value met.
    std::set<std::string> displays;
    const auto add = [&](const std::string& display, const std::string& value) {
        if (displays.insert(display).second) pairs.emplace_back(display, value);
    };
    // Computers that have a result entry, with the database in the upper 32 bits and the computer
    // in the lower ones, since computer numbers repeat between databases. Database 2 and computer
    // 7 give 2 * 4294967296 + 7 = 8589934599.
    std::unordered_set<std::uint64_t> reported;
    const property_result_lookup_key lookup{selector, 0, ResultLoadFlags::LoadAtOnce | ResultLoadFlags::LoadProperty};
    for (auto result = context_.BeginPropertyResults(lookup); !result.AtEnd(); result.Advance()) {
        // The cast comes before the shift because a shift by 32 needs a 64-bit operand. The
        // computer is noted before the result is looked at, so failed and empty results count as
        // reported too.
        reported.insert((static_cast<std::uint64_t>(result.GetDatabaseID()) << 32) | result->first);
        const RetrievedPropertyResultPtr& value = result->second;
        if (!value) continue;
        // A failure must be told apart before the values are counted. Failed and empty results
        // each get one fixed option, whose text is also the value that is posted.
        if (value->IsFailure()) {
            add("<error>", "<error>");
            continue;
        }
        if (value->GetValueCount() == 0) {
            add("<none>", "<none>");
            continue;
        }
        // A result can hold several values, and each becomes an option of its own: the formatted
        // text is shown, the raw value is posted.
        for (std::size_t i = 0; i < value->GetValueCount(); ++i)
            add(FormatPropertyValueText(lowered, value->GetValue(i)), value->GetValue(i));
    }
    // Runs after the results, when the set of reporting computers is complete. Many silent
    // computers still give one option, because add drops repeated texts.
    for (const auto& [database, computers] : context_.GetVisibleComputerSets())
        for (const ComputerID computer : *computers)
            if (reported.count((static_cast<std::uint64_t>(database) << 32) | computer) == 0)
                add("<not reported>", "<not reported>");
    if (pairs.empty()) {
        noValues = true;
        return;
    }
    SortByDisplay(pairs);
    Cell();
    writer_.WriteEscapedText(LocalizeText("Type:"));
    writer_.StartSelect(name + "Type", 1, false, "", "");
    WriteIncludeExcludeOptions(writer_, type);
    writer_.EndSelect();
    writer_.EndCell();
    Cell();
    writer_.WriteEscapedText(LocalizeText("Values:"));
    WritePairSelect(writer_, name + "Values", true, pairs, selected, 20, true);
    writer_.EndCell();
}

// Offers the computer groups of the connected databases. The earlier type and choice are taken
// from the request before the groups are read, so they are not posted again as hidden inputs.
void FilterValueBody::ComputerGroups() {
    removal.Remove("GroupFilter");
    removal.Remove("GroupFilterType");
    const std::string typeText = forward_.TakeValueOrEmpty("GroupFilterType");
    // With no type or an unknown one the result is 0, which leaves both options unmarked.
    const int type = typeText == "Include" ? 1 : typeText == "Exclude" ? 2 : 0;
    std::set<std::string> selected;
    TakeSelectedValues("GroupFilter", selected, true);
    Pairs pairs;
    for (auto group = context_.BeginComputerGroups(); !group.AtEnd(); group.Advance()) {
        const std::string database = context_.GetDatabaseName(group.GetDatabaseID());
        const VNTPatchelID& id = group->first;
        // The text names group and database, while the value also tells sites and numbers apart.
        // Group 12 "Servers" of the site "Lab" in the database "Main" shows "Servers (Main)" and
        // posts "Main/Lab/12".
        pairs.emplace_back(group->second.Name + " (" + database + ")",
                           database + "/" + context_.GetSiteDisplayName(id.Site) + "/" + std::to_string(id.ID));
    }
    if (pairs.empty()) {
        noValues = true;
        return;
    }
    Cell();
    writer_.WriteEscapedText(LocalizeText("Type:"));
    WriteTypeSelect(writer_, "GroupFilterType", type);
    writer_.EndCell();
    SortByDisplay(pairs);
    Cell();
    writer_.WriteEscapedText(LocalizeText("Group") + ":");
    WritePairSelect(writer_, "GroupFilter", true, pairs, selected, 25, true);
    writer_.EndCell();
}

// Expects the tree and the selections to be filled in already. PrintReport has taken "ADOption"
// out of the forwarded set by then, but the "-" set was copied earlier and still holds it, so it
// is removed here.
void FilterValueBody::ActiveDirectory() {
    removal.Remove("ADOption");
    if (tree.IsEmpty()) {
        noValues = true;
        return;
    }
    Cell();
    writer_.WriteLineBreak();
    WriteActiveDirectoryTree(writer_, scripts_, user_, tree, adSelections);
    writer_.WriteLineBreak();
    writer_.EndCell();
}

// The three values are taken out of the request and put back as the state of the inputs, so each
// name is posted once, by its input.
void FilterValueBody::ReportTime() {
    const std::string type = forward_.TakeValueOrEmpty("LastReportTimeType");
    const std::string interval = forward_.TakeValueOrEmpty("LastReportTimeInterval");
    const std::string units = forward_.TakeValueOrEmpty("LastReportTimeUnits");
    for (const char* name : {"LastReportTimeType", "LastReportTimeInterval", "LastReportTimeUnits"})
        removal.Remove(name);
    writer_.StartCell("valign=\"top\" colspan=\"4\"");
    writer_.WriteEscapedTextLine(LocalizeText("Last Report Time") + ": ");
    writer_.StartSelect("LastReportTimeType", 1, false, "LastReportTimeType", "");
    // The comparison is posted in English and shown as it is, so it can be matched with the
    // request text directly.
    for (const char* option : {"Less Than", "Greater Than"}) writer_.WriteOption(option, option, type == option);
    writer_.EndSelect();
    writer_.WriteTextInput("LastReportTimeInterval", 7, interval, "LastReportTimeInterval");
    writer_.StartSelect("LastReportTimeUnits", 1, false, "LastReportTimeUnits", "");
    for (const char* option : {"Days", "Hours", "Minutes", "Seconds"}) {
        // The units are posted in the user's language, so the earlier choice is compared with the
        // localized text and not with the English word.
        const std::string text = LocalizeText(option);
        writer_.WriteOption(text, text, units == text);
    }
    writer_.EndSelect();
    writer_.WriteRaw(writer_.Escaped(LocalizeText(" ago")));
    writer_.EndCell();
}

// Adds inputs for one more comment after those the request already has. With a count of 2,
// comments 0 and 1 travel on as hidden inputs, the new one gets the suffix "-2", and CommentCount
// is posted as 3.
void FilterValueBody::CommentInputs(std::int32_t count) {
    const std::string k = std::to_string(count);
    writer_.WriteHiddenInput("CommentCount", std::to_string(count + 1));
    Cell();
    writer_.WriteLineBreak();
    WriteTypeSelect(writer_, "CommentFilter-" + k, 1);
    writer_.EndCell();
    Cell();
    writer_.WriteLineBreak();
    writer_.WriteEscapedText(LocalizeText("where comment "));
    writer_.StartSelect("CommentFilterTextType-" + k, 1, false, "", "");
    for (const char* option : {"Equals", "Starts with", "Contains", "Ends with"}) writer_.WriteOption(option);
    writer_.EndSelect();
    writer_.EndCell();
    Cell();
    writer_.WriteLineBreak();
    writer_.WriteTextInput("CommentFilterText-" + k, 40, "", "CommentFilterTextID");
    writer_.EndCell();
    // Drops leftovers that carry the new comment's number, so they are not posted along with the
    // inputs just written.
    for (const char* prefix : {"CommentFilter-", "CommentFilterTextType-", "CommentFilterText-"})
        forward_.Remove(prefix + k);
}

// Expects an open table row. It ends that row and opens another one for the dates, which stays
// open for the caller to end, so the rows balance.
void FilterValueBody::ReleaseDateInputs() {
    Cell();
    writer_.WriteRaw(writer_.Escaped(LocalizeText("Patchel Source Release Date")) + Html::Literal("<br />"));
    WriteTypeSelect(writer_, "SourceReleaseDateFilter", 1);
    writer_.EndCell();
    writer_.EndRow();
    writer_.WriteSpacerRow();
    writer_.StartRow("");
    writer_.StartCell("");
    writer_.StartTable("");
    // Runs twice with the same layout; the prefix makes the names differ, such as "SourceStartDay"
    // and "SourceEndDay".
    for (const bool start : {true, false}) {
        const std::string prefix = start ? "SourceStart" : "SourceEnd";
        writer_.StartRow("");
        writer_.WriteCell(Html::Literal("<b>") + writer_.Escaped(LocalizeText(start ? "Start Date:" : "End Date:")) +
                              Html::Literal("</b><br />&nbsp;"),
                          "");
        writer_.WriteCell(Html::Literal("<br />") + writer_.Escaped(LocalizeText("Day")), "");
        writer_.WriteCell(Html::Literal("<br />") + writer_.Escaped(LocalizeText("Year")), "");
        writer_.EndRow();
        writer_.StartRow("");
        writer_.StartCell("");
        writer_.StartSelect(prefix + "Month", 1, false, "", "");
        static const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                             "July",    "August",   "September", "October", "November", "December"};
        // Posts the month as a number from 1 to 12, so the request does not depend on the language
        // of the page. January is preselected.
        for (int month = 1; month <= 12; ++month)
            writer_.WriteOption(LocalizeText(months[month - 1]), std::to_string(month), month == 1);
        writer_.EndSelect();
        writer_.EndCell();
        writer_.StartCell("");
        writer_.WriteTextInput(prefix + "Day", 2, "", prefix + "DayID");
        writer_.EndCell();
        writer_.StartCell("");
        writer_.WriteTextInput(prefix + "Year", 5, "", prefix + "YearID");
        writer_.EndCell();
        writer_.EndRow();
        if (start) writer_.WriteSpacerRow();
    }
    writer_.EndTable();
    writer_.EndCell();
    // The inputs above start without the earlier dates, and those must not be posted beside the
    // new ones.
    for (const char* name : {"SourceReleaseDateFilter", "SourceStartDay", "SourceStartMonth", "SourceStartYear",
                             "SourceEndDay", "SourceEndMonth", "SourceEndYear"})
        forward_.Remove(name);
}

// The value select and type parameter of a Patchel property; clears the
// property's selection in the report filter.
std::pair<std::string, std::string> PatchelPropertyParameterNames(PatchelConditions& part,
                                                                  const std::string& property) {
    // The comma operator runs the clearing call first, drops its result and returns the pair, so
    // asking for the names also changes the report filter.
    if (property == "Name")
        return part.ClearIDs(), std::pair<std::string, std::string>{"filterPatchelSelect", "PatchelIDFilter"};
    if (property == "Sitename")
        return part.ClearSites(), std::pair<std::string, std::string>{"filterSiteSelect", "SitenameFilter"};
    if (property == "Category")
        return part.ClearCategories(), std::pair<std::string, std::string>{"filterCategorySelect", "CategoryFilter"};
    if (property == "Source")
        return part.ClearSources(), std::pair<std::string, std::string>{"filterSourceSelect", "SourceFilter"};
    if (property == "Severity")
        return part.ClearSeverities(),
               std::pair<std::string, std::string>{"filterSeveritySelect", "SourceSeverityFilter"};
    if (property == "CVE") return part.ClearCVEs(), std::pair<std::string, std::string>{"filterCVESelect", "CVEFilter"};
    if (property == "SANS")
        return part.ClearSANS(), std::pair<std::string, std::string>{"filterSANSSelect", "SANSFilter"};
    if (property == "SourceReleaseDate")
        return part.ClearReleaseDates(), std::pair<std::string, std::string>{"", "SourceReleaseDateFilter"};
    // Another property clears nothing. PatchelProperty then collects no values for it and writes
    // no controls.
    return {"", ""};
}

void FilterValueBody::PatchelProperty(const std::string& property) {
    if (property == "Comment") {
        // Taken out of the request first, because CommentInputs posts the raised count under the
        // same name.
        const std::int32_t count = forward_.TakeIntOrDefault("CommentCount", 0);
        removal.Remove("CommentCount");
        CommentInputs(count);
        // The count is a number from the request, so the loop is also bounded by how many
        // parameters there are. With 10 parameters a count of 2 gives the numbers 0 to 2, and a
        // count of 1000000 stops at 11.
        const std::int32_t rows = std::min<std::int32_t>(count, static_cast<std::int32_t>(removal.Count()) + 1);
        for (std::int32_t i = 0; i <= rows; ++i)
            for (const char* prefix : {"CommentFilter-", "CommentFilterTextType-", "CommentFilterText-"})
                removal.Remove(prefix + std::to_string(i));
        return;
    }
    if (property == "SourceReleaseDate") {
        PatchelPropertyParameterNames(context_.GetReportFilter().GetPatchels(), property);
        context_.PrepareVisibleSets();
        ReleaseDateInputs();
        return;
    }
    // This call also clears the property's condition, so it must come before PrepareVisibleSets;
    // otherwise the list would hold just the values already chosen.
    const auto [selectName, typeName] =
        PatchelPropertyParameterNames(context_.GetReportFilter().GetPatchels(), property);
    context_.PrepareVisibleSets();
    int type = 1;
    std::set<std::string> selected;
    const std::string typeText = forward_.TakeValueOrEmpty(typeName);
    // An earlier choice counts only together with its type. A type text that is neither Include
    // nor Exclude leaves the type at 1.
    if (!typeText.empty()) {
        TakeSelectedValues(selectName, selected, false);
        type = typeText == "Include" ? 1 : typeText == "Exclude" ? 2 : type;
    }
    removal.Remove(selectName);
    removal.Remove(typeName);
    Pairs pairs;
    std::set<std::string> seen;
    std::unordered_set<VNTPatchelID> visited;
    for (auto patchel = context_.BeginPatchels(); !patchel.AtEnd(); patchel.Advance()) {
        const VNTPatchel& record = *patchel;
        // This test comes before the patchel is marked as visited, so an entry skipped here does
        // not keep a later entry with the same ID from being used.
        if (record.GetKind() != PatchelKind::Patchel || !patchel.GetCursor().CurrentFlags()) continue;
        if (!visited.insert(record.GetPatchelID()).second) continue;
        // The value is built from site and number rather than the name, so two patchels with the
        // same name are both offered.
        if (property == "Name") {
            AddValueIfNew(record.GetName(),
                          MakeObjectIdentifier(context_.GetSiteDisplayName(record.GetSiteID()),
                                               static_cast<std::uint32_t>(record.GetPatchelID().ID)),
                          pairs, seen);
        } else if (property == "Sitename") {
            const std::string site = context_.GetPatchelSiteDisplayName(record.GetPatchelID());
            AddValueIfNew(site, site, pairs, seen);
        } else if (property == "Category" || property == "Source" || property == "Severity") {
            const std::optional<std::string>& text = property == "Category" ? record.GetCategory()
                                                     : property == "Source" ? record.GetSource()
                                                                            : record.GetSourceSeverity();
            // Patchels without this text share a single option, since AddValueIfNew lets a value
            // in once.
            AddValueIfNew(text.value_or(""), text.value_or(""), pairs, seen);
        } else if (property == "CVE" || property == "SANS") {
            const std::optional<std::string> header =
                property == "CVE" ? record.GetCVEHeader() : record.GetSANSHeader();
            // One header can list several numbers, which become separate options. A patchel
            // without the header adds none.
            if (header) AddSemicolonSeparatedValues(*header, pairs, seen);
        }
    }
    if (pairs.empty()) return;
    Cell();
    writer_.WriteEscapedText(LocalizeText("Type: "));
    WriteTypeSelect(writer_, typeName, type);
    writer_.EndCell();
    SortByDisplay(pairs);
    Cell();
    writer_.WriteEscapedText(LocalizeTextWithArgument("Patchel {x} Filter Values:", property));
    WritePairSelect(writer_, selectName, true, pairs, selected, 25, false);
    writer_.EndCell();
}

// Lists the request's comments, each with a "Remove" button. It works on a copy, because the form
// for the new comment still has to carry the present comments on.
void FilterValueBody::CommentList() {
    URLParameters copy = forward_;
    // The count comes from the request, so it is capped by the number of parameters before it
    // decides how long the loop runs.
    const std::int32_t count =
        std::min<std::int32_t>(copy.TakeIntOrDefault("CommentCount", 0), static_cast<std::int32_t>(copy.Count()));
    std::vector<CommentCondition> comments;
    for (std::int32_t i = 0; i < count; ++i) comments.push_back(TakeCommentCondition(copy, i));
    for (std::size_t k = 0; k < comments.size(); ++k) {
        writer_.StartReportsForm("POST", "removeComment" + std::to_string(k), "_top", "");
        std::int32_t j = 0;
        // The form for comment k posts the others, renumbered without a gap. With comments A, B
        // and C, the form that removes B posts A as 0, C as 1 and a CommentCount of 2.
        for (std::size_t other = 0; other < comments.size(); ++other) {
            if (other == k) continue;
            const std::string index = std::to_string(j++);
            const CommentCondition& comment = comments[other];
            writer_.WriteHiddenInput("CommentFilter-" + index, comment.mode == kFilterInclude ? "Include" : "Exclude");
            writer_.WriteHiddenInput("CommentFilterTextType-" + index, std::to_string(comment.match));
            writer_.WriteHiddenInput("CommentFilterText-" + index, comment.text);
        }
        if (comments.size() > 1) writer_.WriteHiddenInput("CommentCount", std::to_string(j));
        // The comments were taken out of the copy above, so this adds the rest of the request
        // without the old numbering.
        writer_.WriteHiddenRequestParameters(copy);
        writer_.EndForm();
    }
    writer_.StartTable("");
    for (std::size_t k = 0; k < comments.size(); ++k) {
        writer_.StartRow("");
        writer_.WriteCell(writer_.Escaped(MakeCommentFilterText(comments[k])), "");
        // The button stands outside the forms and submits one by name, so the number must match
        // the form name written above: row 1 submits "removeComment1".
        writer_.WriteCell(Html::Literal("<input type=\"button\" value=\"") +
                              writer_.EscapedAttribute(LocalizeText("Remove")) +
                              Html::Literal("\" onclick=\"document.forms.removeComment") +
                              Html::Number(static_cast<long long>(k)) + Html::Literal(".submit()\">"),
                          "");
        writer_.EndRow();
    }
    writer_.EndTable();
}

// The class names are the values posted as "FilterClassSelect". A name not listed here writes
// nothing. The property matters for "Computer Property" and "Patchel" alone.
void FilterValueBody::Controls(const std::string& filterClass, const std::string& property) {
    if (filterClass == "Saved Filter")
        SavedFilters();
    else if (filterClass == "Database")
        Databases();
    else if (filterClass == "Site")
        Sites();
    else if (filterClass == "Computer Property")
        ComputerProperty(property);
    else if (filterClass == "Computer Group")
        ComputerGroups();
    else if (filterClass == "Computer Active Directory")
        ActiveDirectory();
    else if (filterClass == "Computer Report Time")
        ReportTime();
    else if (filterClass == "Patchel")
        PatchelProperty(property);
}

}  // namespace

// Builds the page in a fixed order: complete the parameters, copy them for "-", prepare scripts,
// write the page start and description, let Controls write its inputs, and last write what is left
// of the parameters as hidden inputs. Controls changes both parameter sets and the report filter,
// so these steps cannot trade places freely.
void ReportFilterValue::PrintReport() {
    // AddValue alone would put a second value beside the old one. Both forms now lead to
    // "CreateFilter".
    parameters.Remove("page");
    parameters.AddValue("page", "CreateFilter");
    const std::string filterClass = parameters.TakeValueOrEmpty("FilterClassSelect");
    const std::string property = parameters.TakeValueOrEmpty("FilterPropertySelect");
    // Writes the current report filter into the parameters, so that both forms carry it; this has
    // to be done before they are copied for "-".
    WriteFilterParameters(dataContext.GetReportFilter(), dataContext, parameters, parameters);
    parameters.Remove("CompressedFilter");
    FilterValueBody body(writer, dataContext, user, scripts, parameters);
    // Copied when the parameters are complete and before a control takes anything out of them.
    body.removal = parameters;
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    if (filterClass == "Computer Active Directory") {
        if (parameters.HasParameter("ADOption")) {
            for (const std::string& value : parameters.GetParameter("ADOption").GetValues()) {
                // Thrown before any output is written, so no half page goes out.
                if (value.empty()) throw ExceptionPL(LocalizeText("An Active Directory choice is empty."));
                // The first character is the mode and the rest names the entry: "1abc" stores 1
                // for "abc", while "0abc" counts as not chosen.
                if (value[0] > '0') body.adSelections[value.substr(1)] = value[0] - '0';
            }
            parameters.Remove("ADOption");
        }
        // The path condition is cleared and the visible sets are prepared anew before the tree is
        // built, so the present choice does not cut branches from it.
        dataContext.GetReportFilter().GetComputers().adPaths.Clear();
        dataContext.PrepareVisibleSets();
        BuildActiveDirectoryTree(dataContext, body.tree);
        scripts.AddInlineScript(MakeActiveDirectoryScript(body.tree));
    }
    writer.WriteHTMLResponseHead();
    const std::int32_t navigation = parameters.TakeIntOrDefault("navHistoryIndex", -1);
    PrintPageStart("", LocalizeText("Create Filter"), 7, navigation, kActionNoBox, false);
    // Comes before Controls, whose methods can take conditions out of the report filter that is
    // described here.
    WriteFilterDescription(writer, scripts, dataContext, user, dataContext.GetReportFilter());
    // Without a class there is nothing to choose, so the page ends after the description.
    if (filterClass.empty()) {
        writer.EndReportPage();
        return;
    }
    if (filterClass == "Patchel" && property == "Comment") body.CommentList();
    writer.StartTable("border=\"0\"");
    writer.StartRow("");
    writer.StartCell("valign=\"top\"");
    writer.StartReportsForm("POST", "filterPropertyForm", "_top", "");
    writer.StartTable("");
    writer.StartRow("");
    // Must run before the hidden parameters are written below: it removes the names its own inputs
    // post, and whatever remains is forwarded.
    body.Controls(filterClass, property);
    writer.EndRow();
    writer.EndTable();
    // Removed first so that the class and property are posted once, with the values of this page.
    parameters.Remove("DefaultClass");
    parameters.Remove("DefaultProperty");
    writer.WriteHiddenInput("DefaultClass", filterClass);
    writer.WriteHiddenInput("DefaultProperty", property);
    writer.WriteHiddenRequestParameters(parameters);
    writer.EndForm();
    writer.EndCell();
    // The form above is closed but has no controls, so "Back" is the only way on that is offered.
    if (body.noValues) {
        writer.StartCell("");
        writer.WriteEscapedTextLine(LocalizeText("No values found."));
        writer.EndCell();
        writer.EndRow();
        writer.StartRow("");
        writer.StartCell("");
        writer.WriteButton(LocalizeText("Back"), "history.back();");
        writer.EndCell();
    } else {
        writer.EndRow();
        writer.StartRow("");
        writer.StartCell("");
        writer.WriteLineBreak();
        writer.StartTable("");
        writer.StartRow("");
        if (body.plus) {
            writer.StartCell("");
            // The button lies outside the form with the controls and submits it by its name.
            writer.WriteRaw(
                Html::Literal("<input type=\"button\" value=\"&nbsp;&nbsp;+&nbsp;&nbsp;\" "
                              "onclick=\"filterPropertyForm.submit();\">"));
            writer.EndCell();
        }
        if (body.minus) {
            writer.StartCell("");
            writer.StartReportsForm("POST", "RemoveFilterForm", "_top", "");
            // The "-" set was copied before these names were replaced, so they are removed here as
            // well.
            body.removal.Remove("DefaultClass");
            body.removal.Remove("DefaultProperty");
            writer.WriteHiddenInput("DefaultClass", filterClass);
            writer.WriteHiddenInput("DefaultProperty", property);
            writer.WriteHiddenRequestParameters(body.removal);
            writer.WriteRaw(Html::Literal("<input type=\"submit\" value=\"&nbsp;&nbsp;-&nbsp;&nbsp;\">"));
            writer.EndForm();
            writer.EndCell();
        }
        writer.StartCell("");
        writer.WriteButton(LocalizeText("Back"), "history.back();");
        writer.EndCell();
        writer.EndRow();
        writer.EndTable();
        writer.EndCell();
    }
    writer.EndRow();
    writer.EndTable();
    writer.EndReportPage();
}
