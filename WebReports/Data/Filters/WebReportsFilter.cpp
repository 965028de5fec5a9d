/*
 * Keeps the parts of a report filter and answers questions about them. The Patchel adders record a
 * value and set the mode of its whole part, so the last call's mode governs the values gathered
 * before it too; the clearers turn the mode off and drop the values together. Property conditions
 * and their modes sit in two maps that share lower-cased names as keys, so a lookup needs a name
 * that went through LowerCaseName. WebReportsFilter::IsActive combines the answers of the parts;
 * for databases that answer is a flag set through SetActive, not something derived from the listed
 * IDs.
 */
#include "WebReports/Data/Filters/WebReportsFilter.h"

#include <cctype>

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Base/Text/DateTimeTexts.h"

// Works byte by byte on a copy, so "OS" and "os" both give the key "os".
std::string LowerCaseName(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = AsciiLower(c);
    return lower;
}

// ---- WebReportsFilterID ----

WebReportsFilterID WebReportsFilterID::FromText(std::string_view text) {
    WebReportsFilterID id;
    try {
        // The text has the owner first, while the constructor takes the name first. "a%2Fb/c"
        // gives the owner "a/b" and the name "c".
        SplitObjectIdentifier(text, id.owner_, id.name_, true);
    } catch (const ExceptionPL&) {
        // The new type still derives from ExceptionPL, so handlers of the base class keep working.
        // The message quotes the text as it was passed in.
        throw BadWebReportsFilterID(LocalizeTextWithArgument("Incorrect WebReportsFilterID format: '{x}'", text));
    }
    return id;
}

// Encoding both halves keeps a "/" inside a name apart from the separator: owner "web admin" and
// name "my/filter" give "web%20admin/my%2ffilter".
std::string WebReportsFilterID::ToText() const { return JoinObjectIdentifier(owner_, name_); }

// ---- DatabaseFilter ----

bool DatabaseFilter::Accepts(std::int32_t databaseID) const {
    // A listed ID overrides the default. The map stores "excluded", hence the negation.
    const auto found = listed_.find(databaseID);
    return found == listed_.end() ? default_ : !found->second;
}

void DatabaseFilter::IncludeAll() {
    // Entries are flipped, not erased, so GetListedDatabases still reports them. The default then
    // covers the IDs that are not listed.
    for (auto& [id, excluded] : listed_) excluded = false;
    default_ = true;
}

void DatabaseFilter::ExcludeAll() {
    // A later Include(5) makes 5 the one accepted database, since the default and the older
    // entries now reject.
    for (auto& [id, excluded] : listed_) excluded = true;
    default_ = false;
}

// Databases accepted through the default alone are not reported: after IncludeAll on a filter with
// nothing listed, nothing is appended although Accepts is true for every ID.
void DatabaseFilter::GetIncludedDatabases(std::vector<std::int32_t>& ids) const {
    for (const auto& [id, excluded] : listed_) {
        if (!excluded) ids.push_back(id);
    }
}

std::set<std::int32_t> DatabaseFilter::GetListedDatabases() const {
    std::set<std::int32_t> ids;
    for (const auto& [id, excluded] : listed_) ids.insert(id);
    return ids;
}

// ---- PropertyConditions ----

void PropertyConditions::Add(const PropertyCondition& condition, FilterMode mode) {
    // Values unite under one key whatever the modes are: "OS" with "Linux", then "os" with "BSD",
    // leaves one condition named "OS" with both values.
    const std::string key = LowerCaseName(condition.name);
    auto found = conditions_.find(key);
    if (found == conditions_.end()) {
        conditions_.emplace(key, condition);
    } else {
        found->second.values.insert(condition.values.begin(), condition.values.end());
    }
    // The mode belongs to the name, not to a value, so it also changes what the values added
    // earlier mean.
    modes_[key] = mode;
}

const PropertyCondition* PropertyConditions::Find(const std::string& lowerCasedName) const {
    const auto found = conditions_.find(lowerCasedName);
    return found == conditions_.end() ? nullptr : &found->second;
}

// Unlike Add, this replaces the stored spelling and drops the previous values. A name that has no
// mode yet reads as kFilterOff until SetMode is called.
void PropertyConditions::SetCondition(const PropertyCondition& condition) {
    conditions_[LowerCaseName(condition.name)] = condition;
}

// Both maps must lose the key. A mode left behind would apply again as soon as SetCondition
// brought the name back.
void PropertyConditions::Remove(const std::string& lowerCasedName) {
    conditions_.erase(lowerCasedName);
    modes_.erase(lowerCasedName);
}

// An absent mode and a stored kFilterOff look the same here; HasMode tells them apart.
FilterMode PropertyConditions::GetMode(const std::string& lowerCasedName) const {
    const auto found = modes_.find(lowerCasedName);
    return found == modes_.end() ? kFilterOff : found->second;
}

// Walks the conditions, not the modes, so a mode set for a name without a condition does not
// count.
bool PropertyConditions::IsActive() const {
    for (const auto& [key, condition] : conditions_) {
        if (GetMode(LowerCaseName(condition.name)) != kFilterOff) return true;
    }
    return false;
}

void PropertyConditions::Clear() {
    conditions_.clear();
    modes_.clear();
}

// ---- LastReportTimeCondition ----

LastReportTimeCondition::LastReportTimeCondition(std::int32_t secondsAgo, std::int32_t compare)
    : seconds(secondsAgo), comparison(compare) {
    // This test comes before the one for zero seconds, so (0, 2) is merely inactive, while (0, 1)
    // is marked bad. The raw arguments are stored in every case.
    if (compare != -1 && compare != 1) return;
    if (secondsAgo == 0) {
        badParameters = true;
        return;
    }
    interval = TimeInterval::Seconds(secondsAgo);
    active = true;
}

std::string LastReportTimeCondition::Describe() const {
    // The fields are public, so zero seconds is tested as well as the flag.
    if (!active || seconds == 0) return std::string();
    const std::string duration = FormatDuration(seconds);
    return comparison == -1 ? LocalizeTextWithArgument("Last report time is less than {timeString} ago", duration)
                            : LocalizeTextWithArgument("Last report time is more than {timeString} ago", duration);
}

// ---- ADPathConditions ----

bool ADPathConditions::OtherModeBetween(const std::string& a, const std::string& b, FilterMode mode) const {
    // Ordering the two first lets callers pass them either way round.
    const std::string& low = a < b ? a : b;
    const std::string& high = a < b ? b : a;
    // upper_bound steps past the lower path and the loop stops before the higher one, so neither
    // end counts, and equal paths have nothing between them. For "CN=pc1,OU=West,OU=Sales,DC=corp"
    // and "OU=West,OU=Sales,DC=corp", the path "OU=Sales,DC=corp" lies between.
    for (auto entry = paths_.upper_bound(low); entry != paths_.end() && entry->first < high; ++entry) {
        if (entry->second != mode) return true;
    }
    return false;
}

void ADPathConditions::Add(const std::string& path, FilterMode mode) {
    bool covered = false;
    for (auto entry = paths_.begin(); entry != paths_.end();) {
        const std::string& existing = entry->first;
        // The new path is not in the map yet unless it was listed before, and as an end of the
        // range it would not count anyway.
        const bool sameMode = entry->second == mode && !OtherModeBetween(existing, path, mode);
        // Containing means a plain substring match, byte for byte. An equal path of the same mode
        // is erased here too and put back after the loop.
        if (sameMode && !existing.empty() && path.size() <= existing.size() &&
            existing.find(path) != std::string::npos) {
            // erase returns the next entry, so the loop must not advance again, and "existing"
            // must not be read after this.
            entry = paths_.erase(entry);  // the new, shorter path covers it
            continue;
        }
        if (sameMode && !path.empty() && existing.size() <= path.size() && path.find(existing) != std::string::npos)
            covered = true;
        ++entry;
    }
    // Assignment, not insertion: a path listed with the other mode is switched to the new one.
    if (!covered) paths_[path] = mode;
}

bool ADPathConditions::Merge(const ADPathConditions& source) {
    bool conflict = false;
    for (const auto& [path, mode] : source.paths_) {
        // try_emplace leaves a listed path alone, so "inserted" separates new paths from those
        // whose modes need comparing.
        auto [entry, inserted] = paths_.try_emplace(path, mode);
        if (!inserted && entry->second != mode) {
            entry->second = mode;
            conflict = true;
        }
    }
    return conflict;
}

bool ADPathConditions::HasInclude() const {
    for (const auto& [path, mode] : paths_) {
        if (mode == kFilterInclude) return true;
    }
    return false;
}

// ---- ValueSetCondition ----

bool ValueSetCondition::Accepts(const std::string& value) const {
    // With an empty set, Include rejects every value and Exclude accepts every value.
    if (mode == kFilterInclude) return values.count(value) != 0;
    if (mode == kFilterExclude) return values.count(value) == 0;
    return true;
}

bool ValueSetCondition::AcceptsGroupValue(const std::string& value) const {
    // Here an empty set accepts even under Include, which is the difference from Accepts.
    if (values.empty()) return true;
    const bool listed = values.count(value) != 0;
    if (listed) return mode != kFilterExclude;
    return mode != kFilterInclude;
}

// ---- ComputerFilter ----

bool ComputerFilter::IsActive() const {
    // Groups count by their values, whereas WebReportsFilter::IsActive counts sites by their mode.
    return properties.IsActive() || lastReportTime.active || !adPaths.IsEmpty() || !groups.IsEmpty();
}

void ComputerFilter::Clear() {
    properties.Clear();
    lastReportTime = LastReportTimeCondition();
    adPaths.Clear();
    groups = ValueSetCondition();
}

// ---- PatchelConditions ----

bool PatchelConditions::IsActive() const {
    // Values of a part that is off do not count. Comment conditions have no mode for the part as a
    // whole, so one entry is enough. A new mode field has to join this list and the one in
    // HasIncludeCondition.
    for (FilterMode mode :
         {siteMode, idMode, categoryMode, sourceMode, severityMode, cveMode, sansMode, releaseDateMode}) {
        if (mode != kFilterOff) return true;
    }
    return !comments.empty();
}

bool PatchelConditions::HasIncludeCondition() const {
    for (FilterMode mode :
         {siteMode, idMode, categoryMode, sourceMode, severityMode, cveMode, sansMode, releaseDateMode}) {
        if (mode == kFilterInclude) return true;
    }
    for (const CommentCondition& comment : comments) {
        if (comment.mode == kFilterInclude) return true;
    }
    return false;
}

void PatchelConditions::AddSite(const std::string& name, bool include) {
    // AddSite("S", true) followed by AddSite("T", false) leaves both names excluded. The adders
    // below follow the same pattern.
    siteNames.insert(name);
    siteMode = ModeFromInclude(include);
}

void PatchelConditions::AddCategory(const std::string& category, bool include) {
    categories.insert(category);
    categoryMode = ModeFromInclude(include);
}

void PatchelConditions::AddSource(const std::string& source, bool include) {
    sources.insert(source);
    sourceMode = ModeFromInclude(include);
}

void PatchelConditions::AddSeverity(const std::string& severity, bool include) {
    severities.insert(severity);
    severityMode = ModeFromInclude(include);
}

void PatchelConditions::AddCVE(const std::string& cve, bool include) {
    cves.insert(cve);
    cveMode = ModeFromInclude(include);
}

void PatchelConditions::AddSANS(const std::string& item, bool include) {
    sans.insert(item);
    sansMode = ModeFromInclude(include);
}

void PatchelConditions::AddID(PatchelIdentity id, bool include) {
    // A vector keeps the order of the calls and does not drop a repeated identity.
    ids.push_back(id);
    idMode = ModeFromInclude(include);
}

void PatchelConditions::SetReleaseStart(const Date& date, bool include) {
    // Both ends of the range share releaseDateMode, so the later call decides it. An invalid date
    // unsets this end, and the mode is still set.
    releaseStart = date.IsValid() ? date : Date();
    releaseDateMode = ModeFromInclude(include);
}

void PatchelConditions::SetReleaseEnd(const Date& date, bool include) {
    releaseEnd = date.IsValid() ? date : Date();
    releaseDateMode = ModeFromInclude(include);
}

void PatchelConditions::AddCommentCondition(const std::string& text, bool include, CommentMatch match) {
    comments.push_back(CommentCondition{ModeFromInclude(include), match, text});
}

bool PatchelConditions::MergeCommentCondition(const CommentCondition& condition) {
    bool otherMode = false;
    bool present = false;
    // The loop runs to the end because the two flags can come from different entries. With "done"
    // stored as include, merging "done" as exclude appends it and returns true.
    for (const CommentCondition& existing : comments) {
        if (existing.text != condition.text) continue;
        if (existing.mode != condition.mode) otherMode = true;
        if (existing == condition) present = true;
    }
    if (!present) comments.push_back(condition);
    return otherMode;
}

namespace {

bool HeaderHasItem(std::string_view header, const std::set<std::string>& items) {
    std::size_t start = 0;
    while (true) {
        const std::size_t end = header.find(';', start);
        // Without the cast to unsigned char, isspace would be undefined for negative char values,
        // such as bytes above 127 where char is signed.
        std::string_view item =
            header.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        while (!item.empty() && std::isspace(static_cast<unsigned char>(item.front()))) item.remove_prefix(1);
        while (!item.empty() && std::isspace(static_cast<unsigned char>(item.back()))) item.remove_suffix(1);
        // Testing the item before checking for the end covers the last one, which has no ";" after
        // it. For "CVE-1; CVE-2" the second round starts at 6 and trims " CVE-2".
        if (items.count(std::string(item)) != 0) return true;
        if (end == std::string_view::npos) return false;
        // After a trailing ";" the start equals the header's size, which substr allows; it yields
        // one empty item.
        start = end + 1;
    }
}

}  // namespace

bool PatchelConditions::MatchesCVE(std::string_view header) const { return HeaderHasItem(header, cves); }

bool PatchelConditions::MatchesSANS(std::string_view header) const { return HeaderHasItem(header, sans); }

void PatchelConditions::ClearSites() {
    // Mode and values go together, since a later AddSite would bring leftover names back into
    // force.
    siteMode = kFilterOff;
    siteNames.clear();
}

void PatchelConditions::ClearCategories() {
    categoryMode = kFilterOff;
    categories.clear();
}

void PatchelConditions::ClearSources() {
    sourceMode = kFilterOff;
    sources.clear();
}

void PatchelConditions::ClearSeverities() {
    severityMode = kFilterOff;
    severities.clear();
}

void PatchelConditions::ClearCVEs() {
    cveMode = kFilterOff;
    cves.clear();
}

void PatchelConditions::ClearSANS() {
    sansMode = kFilterOff;
    sans.clear();
}

void PatchelConditions::ClearIDs() {
    idMode = kFilterOff;
    ids.clear();
}

void PatchelConditions::ClearReleaseDates() {
    releaseDateMode = kFilterOff;
    releaseStart = Date();
    releaseEnd = Date();
}

// ---- CommentCondition ----

bool CommentCondition::Matches(const std::string& comment) const {
    switch (match) {
        case kCommentEquals: return EqualsIgnoringCase(ConstData(comment), ConstData(text));
        // find is case-sensitive, unlike the equality case. An empty text matches here unless the
        // comment is empty too.
        case kCommentStartsWith: return !comment.empty() && comment.size() >= text.size() && comment.find(text) == 0;
        case kCommentContains:
            return !comment.empty() && comment.size() >= text.size() && comment.find(text) != std::string::npos;
        case kCommentEndsWith:
            // The size test must come first: the subtraction is unsigned and would wrap for a
            // shorter comment, making compare throw.
            return comment.size() >= text.size() &&
                   comment.compare(comment.size() - text.size(), text.size(), text) == 0;
    }
    // Reached when the field holds a number outside the four enumerators, which its integer type
    // permits.
    return false;
}

// ---- WebReportsFilter ----

void WebReportsFilter::SetID(std::string_view text) {
    // Parsing goes into a local value, so a malformed text throws before the owner or name
    // changes.
    const WebReportsFilterID id = WebReportsFilterID::FromText(text);
    owner_ = id.GetUsername();
    name_ = id.GetName();
}

bool WebReportsFilter::IsActive() const {
    return databases_.IsActive() || computers_.IsActive() || patchels_.IsActive() || sites_.mode != kFilterOff;
}
