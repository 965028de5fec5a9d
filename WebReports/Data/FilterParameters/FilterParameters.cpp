/*
 * Translates a report filter between request parameters and a WebReportsFilter.
 * ReadFilterParameters fills the filter from one reader per part, and WriteFilterParameters does
 * the reverse, taking old parameters out of one set and adding the new ones to another.
 * StoreFilterParameters builds on the writer and leaves a short cache key in the request, or the
 * explicit parameters when the cache gives no key. Readers, writers and RemoveFilterParameters
 * share the same parameter names, so a change to one of them has to be made in all three. The rest
 * completes filter names with their owner and builds the script functions for the filter forms.
 */
#include "WebReports/Data/FilterParameters/FilterParametersInternal.h"

#include <algorithm>

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"

namespace {

// A mode of kFilterOff would also come out as "Exclude", so callers test for it before they ask
// for the text.
const char* ModeText(FilterMode mode) { return mode == kFilterInclude ? "Include" : "Exclude"; }

// "Include" or "Exclude" give their mode; anything else, or no parameter, none.
FilterMode ReadIncludeExclude(const URLParameters& parameters, std::string_view name) {
    const std::string text = parameters.GetValueOrEmpty(name);
    if (text == "Include") return kFilterInclude;
    if (text == "Exclude") return kFilterExclude;
    return kFilterOff;
}

const std::vector<std::string>& ValuesOf(const URLParameters& parameters, std::string_view name) {
    // Static because the function returns a reference, which must still be valid after the call.
    static const std::vector<std::string> none;
    return parameters.HasParameter(name) ? parameters.GetParameter(name).GetValues() : none;
}

// Adds one value to the output set (a parameter named twice holds both).
void Write(URLParameters& output, const std::string& name, std::string value) {
    output.AddValue(name, std::move(value));
}

void WriteAll(URLParameters& output, const std::string& name, const std::set<std::string>& values) {
    // The values come out in the sorted order of the set, and an empty set writes no parameter at
    // all.
    for (const std::string& value : values) Write(output, name, value);
}

// The Patchel value sets by their mode and value parameters.
struct PatchelValueSetParameters {
    const char* modeName;
    const char* valueName;
    // The member pointers let one loop handle all the value sets. ReadPatchelParameters,
    // WritePatchelFilterParameters and RemoveFilterParameters walk the table below, so a new value
    // set needs one more row there and no new code in these three.
    FilterMode PatchelConditions::*mode;
    std::set<std::string> PatchelConditions::*values;
};

constexpr PatchelValueSetParameters kPatchelValueSets[] = {
    {"SitenameFilter", "filterSiteSelect", &PatchelConditions::siteMode, &PatchelConditions::siteNames},
    {"CategoryFilter", "filterCategorySelect", &PatchelConditions::categoryMode, &PatchelConditions::categories},
    {"SourceFilter", "filterSourceSelect", &PatchelConditions::sourceMode, &PatchelConditions::sources},
    {"SourceSeverityFilter", "filterSeveritySelect", &PatchelConditions::severityMode, &PatchelConditions::severities},
    {"CVEFilter", "filterCVESelect", &PatchelConditions::cveMode, &PatchelConditions::cves},
    {"SANSFilter", "filterSANSSelect", &PatchelConditions::sansMode, &PatchelConditions::sans},
};

constexpr const char* kReleaseDateParameters[] = {
    "SourceReleaseDateFilter", "SourceStartDay", "SourceStartMonth", "SourceStartYear", "SourceEndDay",
    "SourceEndMonth",          "SourceEndYear"};

// Rows are numbered from 0, so the first one uses "CommentFilter-0" and its two companions.
std::string CommentName(const char* prefix, std::int32_t index) { return prefix + std::to_string(index); }

// The rows of "CommentCount": never more than the parameters could hold, so a
// huge count costs nothing.
std::int32_t CommentRows(const URLParameters& parameters, std::int64_t count) {
    // With 12 parameters, a count of 4000000000 becomes 12 and a negative one becomes 0. Clamping
    // in 64 bits comes before the cast, because such a count would not fit into 32 bits.
    const std::int64_t most = static_cast<std::int64_t>(parameters.Count());
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(count, 0, most));
}

void RemoveCommentRows(URLParameters& parameters, std::int64_t count) {
    // The bound is worked out once, before the loop, because the number of parameters shrinks with
    // each row removed.
    const std::int32_t rows = CommentRows(parameters, count);
    for (std::int32_t i = 0; i < rows; ++i) {
        parameters.Remove(CommentName("CommentFilter-", i));
        parameters.Remove(CommentName("CommentFilterTextType-", i));
        parameters.Remove(CommentName("CommentFilterText-", i));
    }
}

const char* MatchText(CommentMatch match) {
    switch (match) {
        case kCommentStartsWith: return "Starts with";
        case kCommentContains: return "Contains";
        case kCommentEndsWith: return "Ends with";
        case kCommentEquals: break;
    }
    // Reached for kCommentEquals and for a value outside the enumeration. ReadCommentCondition
    // falls back to the same match for a text it does not know.
    return "Equals";
}

// A date from its three fields, all present and not empty; nullopt when they
// are not all given, an unset (invalid) date when they do not make one.
std::optional<Date> ReadDate(const URLParameters& parameters, const char* day, const char* month, const char* year) {
    // A single missing or empty field counts as no date given, which callers treat as an open end
    // and not as an error.
    for (const char* name : {day, month, year})
        if (parameters.GetValueOrEmpty(name).empty()) return std::nullopt;
    const std::uint32_t d = ParseUInt32Numeral(ConstData(parameters.GetValue(day)));
    const std::uint32_t m = ParseUInt32Numeral(ConstData(parameters.GetValue(month)));
    const std::uint32_t y = ParseUInt32Numeral(ConstData(parameters.GetValue(year)));
    // The ranges are tested before the numbers are narrowed: a day of 257 would otherwise become 1
    // in eight bits. A day such as 30 February passes this test and is left to IsValid.
    if (d > 31 || m > 12 || y > 9999) return Date();
    const Date date{static_cast<std::uint8_t>(d), static_cast<std::int32_t>(m), static_cast<std::int32_t>(y)};
    return date.IsValid() ? date : Date();
}

}  // namespace

// ---- Reading ----

PropertyConditions ReadPropertyConditionParameters(const URLParameters& parameters) {
    PropertyConditions conditions;
    for (const std::string& name : ValuesOf(parameters, "PropertyFilter")) {
        // Modes are kept under the lower-case name, while the companion parameters use the
        // spelling of the request. A property "OS" is read from "OSType" and "OSValues".
        const std::string key = LowerCaseName(name);
        const std::string typeName = name + "Type";
        // A missing type switches the condition off explicitly. A type with an unknown text sets
        // no mode at all, which the writer can tell apart through HasMode.
        if (parameters.HasParameter(typeName)) {
            const std::string type = parameters.GetValue(typeName);
            if (type == "None")
                conditions.SetMode(key, kFilterOff);
            else if (type == "Include")
                conditions.SetMode(key, kFilterInclude);
            else if (type == "Exclude")
                conditions.SetMode(key, kFilterExclude);
        } else {
            conditions.SetMode(key, kFilterOff);
        }
        const std::vector<std::string>& values = ValuesOf(parameters, name + "Values");
        // The condition is recorded even when no values were sent, so the property itself stays
        // part of the filter. Repeated values collapse into one.
        conditions.SetCondition(PropertyCondition(name, std::set<std::string>(values.begin(), values.end())));
    }
    return conditions;
}

LastReportTimeCondition ReadLastReportTimeParameters(const URLParameters& parameters, std::int64_t nowSeconds) {
    const std::string type = parameters.GetValueOrEmpty("LastReportTimeType");
    std::int32_t comparison = 0;
    if (type == "Less Than")
        comparison = -1;
    else if (type == "Greater Than")
        comparison = 1;
    else
        return LastReportTimeCondition();
    if (!parameters.HasParameter("LastReportTimeInterval")) return LastReportTimeCondition();
    const std::string units = parameters.GetValueOrEmpty("LastReportTimeUnits");
    const std::int64_t count = ParseUInt32Numeral(ConstData(parameters.GetValue("LastReportTimeInterval")));
    // Seconds are the fallback for a unit that is missing or not recognised. The other units are
    // compared in their localized form, because that is how WriteComputerFilterParameters writes
    // them.
    std::int64_t unit = 1;
    if (units == LocalizeText("Minutes"))
        unit = 60;
    else if (units == LocalizeText("Hours"))
        unit = 3600;
    else if (units == LocalizeText("Days"))
        unit = 86400;
    // An interval reaches back at most to 1970.
    const std::int64_t seconds = count < nowSeconds / unit ? count * unit : 0;
    // With nowSeconds at 1000000 and a unit of days, the limit is 1000000 / 86400 = 11: ten days
    // give 864000 seconds, while eleven or more give 0. The result stays below nowSeconds, so the
    // cap matters once nowSeconds itself exceeds INT32_MAX, and it keeps the cast within range.
    return LastReportTimeCondition(static_cast<std::int32_t>(std::min<std::int64_t>(seconds, INT32_MAX)), comparison);
}

ADPathConditions ReadADPathParameters(const URLParameters& parameters) {
    ADPathConditions paths;
    for (const std::string& value : ValuesOf(parameters, "ADOption")) {
        if (value.empty()) continue;
        // The first character carries the mode and the rest is the path: "1OU=Sales" includes
        // "OU=Sales" and "2OU=Sales" excludes it. A value with another first character is skipped.
        if (value[0] == '1')
            paths.Add(value.substr(1), kFilterInclude);
        else if (value[0] == '2')
            paths.Add(value.substr(1), kFilterExclude);
    }
    return paths;
}

ValueSetCondition ReadGroupParameters(const URLParameters& parameters) {
    ValueSetCondition groups;
    if (!parameters.HasParameter("GroupFilter") || !parameters.HasParameter("GroupFilterType")) return groups;
    // Once both parameters are present, a type other than "Include" means exclusion.
    // ReadSiteParameters differs here: an unknown type leaves its condition off.
    groups.mode = parameters.GetValue("GroupFilterType") == "Include" ? kFilterInclude : kFilterExclude;
    for (const std::string& value : ValuesOf(parameters, "GroupFilter")) groups.values.insert(value);
    return groups;
}

ValueSetCondition ReadSiteParameters(const URLParameters& parameters) {
    ValueSetCondition sites;
    sites.mode = ReadIncludeExclude(parameters, "SiteFilterType");
    // Site names sent without a usable type are ignored, so a condition that is off carries no
    // values.
    if (sites.mode == kFilterOff) return sites;
    for (const std::string& value : ValuesOf(parameters, "SiteFilter")) sites.values.insert(value);
    return sites;
}

CommentCondition ReadCommentCondition(const URLParameters& parameters, std::int32_t index) {
    CommentCondition condition;
    const std::string mode = parameters.GetValue(CommentName("CommentFilter-", index));
    condition.mode = mode == "Include" ? kFilterInclude : mode == "Exclude" ? kFilterExclude : kFilterOff;
    const std::string match = parameters.GetValueOrEmpty(CommentName("CommentFilterTextType-", index));
    // A missing or unknown match type means "Equals", and a missing text further down is read as
    // empty.
    condition.match = match == "Starts with" ? kCommentStartsWith
                      : match == "Contains"  ? kCommentContains
                      : match == "Ends with" ? kCommentEndsWith
                                             : kCommentEquals;
    condition.text = parameters.GetValueOrEmpty(CommentName("CommentFilterText-", index));
    return condition;
}

CommentCondition TakeCommentCondition(URLParameters& parameters, std::int32_t index) {
    // The row has to be read before its three parameters are removed.
    CommentCondition condition = ReadCommentCondition(parameters, index);
    parameters.Remove(CommentName("CommentFilter-", index));
    parameters.Remove(CommentName("CommentFilterTextType-", index));
    parameters.Remove(CommentName("CommentFilterText-", index));
    return condition;
}

PatchelConditions ReadPatchelParameters(const URLParameters& parameters, WebReportsDataContext& context) {
    PatchelConditions part;
    for (const PatchelValueSetParameters& set : kPatchelValueSets) {
        const FilterMode mode = ReadIncludeExclude(parameters, set.modeName);
        // A value set without a usable mode keeps its defaults, even if the request lists values
        // for it.
        if (mode == kFilterOff) continue;
        part.*set.mode = mode;
        for (const std::string& value : ValuesOf(parameters, set.valueName)) (part.*set.values).insert(value);
    }

    part.releaseDateMode = ReadIncludeExclude(parameters, "SourceReleaseDateFilter");
    if (part.releaseDateMode != kFilterOff) {
        const std::optional<Date> start = ReadDate(parameters, "SourceStartDay", "SourceStartMonth", "SourceStartYear");
        const std::optional<Date> end = ReadDate(parameters, "SourceEndDay", "SourceEndMonth", "SourceEndYear");
        // Both ends are optional, and one that was not given leaves the range open on that side.
        // An end that was given but is no real date discards the whole range, even when the other
        // end is valid.
        if ((start && !start->IsValid()) || (end && !end->IsValid())) {
            part.ClearReleaseDates();  // a date that does not exist turns the range off
        } else {
            if (start) part.releaseStart = *start;
            if (end) part.releaseEnd = *end;
            // A range from 10 March to 1 March of the same year is cleared, while equal dates are
            // kept as a range of one day. A mode without either date is cleared too, as it would
            // restrict nothing.
            const bool backwards = start && end && end->IsBefore(*start);
            if (backwards || (!start && !end)) part.ClearReleaseDates();
        }
    }

    if (parameters.HasParameter("CommentCount")) {
        // Held in 64 bits so that CommentRows can limit the full unsigned value before it is
        // narrowed.
        const std::int64_t count = ParseUInt32Numeral(ConstData(parameters.GetValue("CommentCount")));
        const std::int32_t rows = CommentRows(parameters, count);
        // A count beyond the parameters names rows that are not there.
        if (count > rows) ReadCommentCondition(parameters, rows);
        for (std::int32_t i = 0; i < rows; ++i) part.comments.push_back(ReadCommentCondition(parameters, i));
    }

    part.idMode = ReadIncludeExclude(parameters, "PatchelIDFilter");
    if (part.idMode != kFilterOff) {
        for (const std::string& value : ValuesOf(parameters, "filterPatchelSelect")) {
            std::string siteName;
            std::uint32_t number = 0;
            ParseObjectIdentifier(value, siteName, number);
            // An identifier with an unknown site is kept with site -1 instead of being dropped.
            // Dropping it would shorten the list the user asked for, possibly to nothing.
            const std::optional<std::int32_t> site = context.FindSiteByDisplayName(siteName);
            part.ids.push_back({site.value_or(-1), static_cast<std::int32_t>(number)});
        }
    }
    return part;
}

void ReadFilterParameters(const URLParameters& parameters, WebReportsDataContext& context, WebReportsFilter& filter,
                          std::int64_t nowSeconds) {
    ComputerFilter& computers = filter.GetComputers();
    computers.properties = ReadPropertyConditionParameters(parameters);
    filter.GetPatchels() = ReadPatchelParameters(parameters, context);
    computers.lastReportTime = ReadLastReportTimeParameters(parameters, nowSeconds);
    computers.adPaths = ReadADPathParameters(parameters);
    computers.groups = ReadGroupParameters(parameters);
    filter.GetSites() = ReadSiteParameters(parameters);
    // Without this parameter the database part of the filter keeps what it held before the call,
    // whereas the parts above are overwritten.
    if (!parameters.HasParameter("Database")) return;
    DatabaseFilter& databases = filter.GetDatabases();
    // Starts from nothing and then adds the databases that are named. Unknown names are skipped,
    // so a request with unknown names alone gives an active filter that includes no database.
    databases.ExcludeAll();
    databases.SetActive(true);
    for (const std::string& name : ValuesOf(parameters, "Database")) {
        const std::int32_t id = context.GetDatabaseID(name);
        if (id != -1) databases.Include(id);
    }
}

// ---- Writing ----

namespace {

// The computer conditions: properties, directory paths, groups and the
// last report time (in the largest whole unit).
void WriteComputerFilterParameters(const ComputerFilter& computers, URLParameters& removal, URLParameters& output) {
    // Old values are removed before new ones are added, here and in the steps below. Adding
    // appends to a parameter, so the reverse order would lose or mix values if both arguments were
    // the same set.
    removal.Remove("PropertyFilter");
    if (computers.properties.IsActive()) {
        for (const auto& [key, condition] : computers.properties.GetConditions()) {
            Write(output, "PropertyFilter", condition.name);
            removal.Remove(condition.name + "Values");
            WriteAll(output, condition.name + "Values", condition.values);
            removal.Remove(condition.name + "Type");
            // A mode of kFilterOff writes no type parameter. ReadPropertyConditionParameters turns
            // a missing type back into kFilterOff, so the mode survives the round trip.
            if (computers.properties.HasMode(key)) {
                const FilterMode mode = computers.properties.GetMode(key);
                if (mode == kFilterInclude || mode == kFilterExclude)
                    Write(output, condition.name + "Type", ModeText(mode));
            }
        }
    }

    removal.Remove("ADOption");
    // Puts the mode digit in front of the path, the form that ReadADPathParameters splits again.
    for (const auto& [path, mode] : computers.adPaths.GetPaths()) {
        if (mode == kFilterInclude)
            Write(output, "ADOption", "1" + path);
        else if (mode == kFilterExclude)
            Write(output, "ADOption", "2" + path);
    }

    removal.Remove("GroupFilter");
    removal.Remove("GroupFilterType");
    if (!computers.groups.IsEmpty()) {
        WriteAll(output, "GroupFilter", computers.groups.values);
        Write(output, "GroupFilterType", computers.groups.mode == kFilterOff ? "" : ModeText(computers.groups.mode));
    }

    for (const char* name : {"LastReportTimeType", "LastReportTimeInterval", "LastReportTimeUnits"})
        removal.Remove(name);
    const LastReportTimeCondition& last = computers.lastReportTime;
    if (last.active) {
        Write(output, "LastReportTimeType", last.comparison == -1 ? "Less Than" : "Greater Than");
        std::int64_t count = last.seconds;
        const char* unit = "Seconds";
        // The largest unit that divides evenly is used, so nothing is rounded: 172800 seconds
        // become 2 days, 5400 become 90 minutes and 90 stay 90 seconds. Zero divides evenly by the
        // first test and is written as 0 days.
        if (count % 86400 == 0) {
            count /= 86400;
            unit = "Days";
        } else if (count % 3600 == 0) {
            count /= 3600;
            unit = "Hours";
        } else if (count % 60 == 0) {
            count /= 60;
            unit = "Minutes";
        }
        Write(output, "LastReportTimeInterval", std::to_string(count));
        Write(output, "LastReportTimeUnits", LocalizeText(unit));
    }
}

// The Patchel conditions: identities, value sets, release dates and
// comments (the comment rows of the request replaced).
void WritePatchelFilterParameters(const PatchelConditions& patchels, WebReportsDataContext& context,
                                  URLParameters& removal, URLParameters& output) {
    removal.Remove("PatchelIDFilter");
    removal.Remove("filterPatchelSelect");
    if (!patchels.IsActive()) return;
    if (patchels.idMode != kFilterOff) Write(output, "PatchelIDFilter", ModeText(patchels.idMode));
    // The site number is turned back into its display name, because ReadPatchelParameters looks
    // sites up by that name.
    for (const PatchelIdentity& id : patchels.ids)
        Write(output, "filterPatchelSelect",
              MakeObjectIdentifier(context.GetSiteDisplayName(id.first), static_cast<std::uint32_t>(id.second)));

    for (const PatchelValueSetParameters& set : kPatchelValueSets) {
        const FilterMode mode = patchels.*set.mode;
        if (mode == kFilterOff) continue;
        removal.Remove(set.modeName);
        removal.Remove(set.valueName);
        Write(output, set.modeName, ModeText(mode));
        WriteAll(output, set.valueName, patchels.*set.values);
    }

    if (patchels.releaseDateMode != kFilterOff) {
        for (const char* name : kReleaseDateParameters) removal.Remove(name);
        Write(output, "SourceReleaseDateFilter", patchels.releaseDateMode == kFilterInclude ? "Include" : "Exclude");
        // An end that is not set writes none of its three fields. ReadDate then reports no date,
        // which keeps that side of the range open.
        if (patchels.releaseStart.IsValid()) {
            Write(output, "SourceStartDay", std::to_string(patchels.releaseStart.day));
            Write(output, "SourceStartMonth", std::to_string(patchels.releaseStart.month));
            Write(output, "SourceStartYear", std::to_string(patchels.releaseStart.year));
        }
        if (patchels.releaseEnd.IsValid()) {
            Write(output, "SourceEndDay", std::to_string(patchels.releaseEnd.day));
            Write(output, "SourceEndMonth", std::to_string(patchels.releaseEnd.month));
            Write(output, "SourceEndYear", std::to_string(patchels.releaseEnd.year));
        }
    }

    // The old count is needed to know which rows to remove. If the request had three comments and
    // the filter has one, rows 1 and 2 would otherwise stay behind beside the new row 0.
    const std::int64_t oldCount = removal.TakeIntOrDefault("CommentCount", 0);
    RemoveCommentRows(removal, oldCount);
    std::int32_t index = 0;
    for (const CommentCondition& comment : patchels.comments) {
        if (comment.mode != kFilterOff) Write(output, CommentName("CommentFilter-", index), ModeText(comment.mode));
        Write(output, CommentName("CommentFilterTextType-", index), MatchText(comment.match));
        Write(output, CommentName("CommentFilterText-", index), comment.text);
        // Counts a comment that is off as well, so the row numbers keep matching the CommentCount
        // written below.
        ++index;
    }
    Write(output, "CommentCount", std::to_string(patchels.comments.size()));
}

}  // namespace

void WriteFilterParameters(const WebReportsFilter& filter, WebReportsDataContext& context, URLParameters& removal,
                           URLParameters& output) {
    removal.Remove("Database");
    if (filter.GetDatabases().IsActive()) {
        std::vector<std::int32_t> ids;
        filter.GetDatabases().GetIncludedDatabases(ids);
        // Databases travel by name, and ReadFilterParameters looks their numbers up again.
        for (const std::int32_t id : ids) Write(output, "Database", context.GetDatabaseName(id));
    }

    removal.Remove("SiteFilter");
    removal.Remove("SiteFilterType");
    const ValueSetCondition& sites = filter.GetSites();
    if (sites.mode != kFilterOff) {
        Write(output, "SiteFilterType", ModeText(sites.mode));
        WriteAll(output, "SiteFilter", sites.values);
    }

    WriteComputerFilterParameters(filter.GetComputers(), removal, output);
    WritePatchelFilterParameters(filter.GetPatchels(), context, removal, output);
}

void StoreFilterParameters(WebReportsDataContext& context, URLParameters& parameters, const WebReportsFilter& filter) {
    URLParameters fresh;
    // The request serves as the removal set, so its old explicit filter values disappear, while
    // `fresh` collects nothing but the filter's own parameters for the cache.
    WriteFilterParameters(filter, context, parameters, fresh);
    if (fresh.Count() == 0) return;
    const std::string key = context.StoreFilterParameters(fresh);
    if (key.empty()) {
        // Too large for the cache: the filter travels as explicit parameters.
        for (const auto& [name, parameter] : fresh.GetAll()) parameters.AddParameter(parameter);
        return;
    }
    // The old key must go first, because AddValue would put the new key beside it as a second
    // value.
    parameters.Remove("CompressedFilter");
    parameters.AddValue("CompressedFilter", key);
}

void RemoveFilterParameters(URLParameters& parameters) {
    for (const char* name :
         {"CompressedFilter", "OldSavedFilterName", "DatabaseFilterCheck", "Database", "PropertyFilterCheck"})
        parameters.Remove(name);
    if (parameters.HasParameter("PropertyFilter")) {
        // Copied, because the loop changes the parameter set the values come from. PropertyFilter
        // itself is removed last, since it is the list that tells which "Values" and "Type"
        // parameters belong to the filter.
        const std::vector<std::string> names = parameters.GetParameter("PropertyFilter").GetValues();
        for (const std::string& name : names) {
            parameters.Remove(name + "Values");
            parameters.Remove(name + "Type");
        }
        parameters.Remove("PropertyFilter");
    }
    for (const PatchelValueSetParameters& set : kPatchelValueSets) {
        parameters.Remove(set.modeName);
        parameters.Remove(set.valueName);
    }
    parameters.Remove("PatchelIDFilter");
    parameters.Remove("filterPatchelSelect");
    for (const char* name : kReleaseDateParameters) parameters.Remove(name);
    // The count has to be read before the rows go, as it tells how many numbered parameters to
    // look for.
    const std::int64_t count = parameters.TakeIntOrDefault("CommentCount", 0);
    RemoveCommentRows(parameters, count);
    for (const char* name : {"LastReportTimeType", "LastReportTimeInterval", "LastReportTimeUnits", "ADFilterCheck",
                             "ADOption", "GroupFilter", "GroupFilterType", "SiteFilter", "SiteFilterType"})
        parameters.Remove(name);
}

// ---- Saved filters named in parameters ----

void QualifyFilterName(URLParameters& parameters, const std::string& userName) {
    if (!parameters.HasParameter("FilterName")) return;
    const std::string name = parameters.GetValue("FilterName");
    // A slash marks a name that already carries its owner, so such a name is left as it is. An
    // empty name has nothing to qualify.
    if (name.empty() || name.find('/') != std::string::npos) return;
    // Removed before it is added again, so that the parameter ends up with one value and not with
    // both the short and the qualified name.
    parameters.Remove("FilterName");
    parameters.AddValue("FilterName", WebReportsFilterID(name, userName).ToText());
}

// The query text is parsed and written anew even when the filter name needs no change, so the
// result may differ from the input in form.
std::string QualifyStoredQueryFilterName(std::string_view queryText, const std::string& userName) {
    URLParameters parameters;
    parameters.ParseFormData(queryText, "");
    QualifyFilterName(parameters, userName);
    return parameters.ToQueryString();
}

// ---- Scripts ----

namespace {

// Puts the body in braces and indents each statement by two spaces. The head "function f()" with
// the statement "a;" gives "function f()", "{", "  a;" and "}" on four lines, the last one ended
// by a line break too.
std::string Function(std::string_view head, std::initializer_list<std::string_view> statements) {
    std::string text = std::string(head) + "\n{\n";
    for (const std::string_view statement : statements) text += "  " + std::string(statement) + "\n";
    return text + "}\n";
}

}  // namespace

std::string EditFilterFormSubmitScript() {
    // Despite its name, the script's formName argument is the form object itself, since the script
    // reaches the form's fields directly through it.
    return Function("function EditFilterFormSubmit( formName, filterName ) ",
                    {"formName.FilterName.value = filterName;"});
}

std::string DeleteFilterFormSubmitScript() {
    // Name and creator go into separate fields here, unlike the joined name that the rename script
    // below also writes.
    return Function("function DeleteFilterFormSubmit(formName, filterName, creator) ",
                    {"formName.FilterToDelete.value = filterName;", "formName.FilterCreator.value = creator;"});
}

std::string RenameFilterFormSubmitScript() {
    // The FilterName field receives creator and name joined by "/", a form that QualifyFilterName
    // does not change. RenameFilter is set to 1 in addition to the two fields the delete script
    // fills, which lets the receiver tell the two requests apart.
    return Function("function RenameFilterFormSubmit(formName, filterName, creator) ",
                    {"formName.FilterToDelete.value = filterName;", "formName.FilterCreator.value = creator;",
                     "formName.RenameFilter.value = 1;", "formName.FilterName.value = creator + \"/\" + filterName;"});
}
