/*
 * Builds and queries the parts of a report filter: databases, computer properties, report times,
 * directory paths, Patchels and sites. The Add and Set calls store values next to a FilterMode,
 * and WebReportsFilter::IsActive combines the answers of the parts to tell whether the filter
 * restricts anything. Parts judge activity differently: some look at a mode, some at whether
 * values are stored, and the database part at a flag that its owner sets separately.
 */
#include "WebReports/Filters/WebReportsFilter.h"

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Request/ObjectIdentifiers.h"

std::string LowerCaseName(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = AsciiLower(c);
    return lower;
}

// ---- WebReportsFilterID ----

WebReportsFilterID WebReportsFilterID::FromText(std::string_view text) {
    // The splitter's ExceptionPL is turned into BadWebReportsFilterID, so callers can catch a
    // malformed identifier by its own type, with the offending text in the message.
    WebReportsFilterID id;
    try {
        SplitObjectIdentifier(text, id.owner_, id.name_, true);
    } catch (const ExceptionPL&) {
        throw BadWebReportsFilterID(LocalizeTextWithArgument("Incorrect WebReportsFilterID format: '{x}'", text));
    }
    return id;
}

std::string WebReportsFilterID::ToText() const { return JoinObjectIdentifier(owner_, name_); }

// ---- DatabaseFilter ----

bool DatabaseFilter::Accepts(std::int32_t databaseID) const {
    // A listed ID follows its own entry and an unlisted one the default. With 2 listed as excluded
    // and a default of true, 2 is refused and 3 accepted.
    const auto found = listed_.find(databaseID);
    return found == listed_.end() ? default_ : !found->second;
}

void DatabaseFilter::IncludeAll() {
    // Listed entries are flipped rather than erased, so GetListedDatabases still reports them. The
    // active flag is left as it was.
    for (auto& [id, excluded] : listed_) excluded = false;
    default_ = true;
}

void DatabaseFilter::ExcludeAll() {
    for (auto& [id, excluded] : listed_) excluded = true;
    default_ = false;
}

void DatabaseFilter::GetIncludedDatabases(std::vector<std::int32_t>& ids) const {
    // An ID accepted only through the default is not reported: after IncludeAll on an empty list,
    // Accepts is true for 7 but nothing is appended here.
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
    // Values given for the same name in different spellings merge into one condition, but there is
    // one mode per name: the latest call's mode also governs the values added earlier.
    const std::string key = LowerCaseName(condition.name);
    auto found = conditions_.find(key);
    if (found == conditions_.end()) {
        conditions_.emplace(key, condition);
    } else {
        found->second.values.insert(condition.values.begin(), condition.values.end());
    }
    modes_[key] = mode;
}

void PropertyConditions::Remove(const std::string& lowerCasedName) {
    conditions_.erase(lowerCasedName);
    modes_.erase(lowerCasedName);
}

FilterMode PropertyConditions::GetMode(const std::string& lowerCasedName) const {
    const auto found = modes_.find(lowerCasedName);
    return found == modes_.end() ? kFilterOff : found->second;
}

bool PropertyConditions::IsActive() const {
    for (const auto& [key, condition] : conditions_) {
        // A condition stored with kFilterOff is kept without making the filter active.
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
    // Another comparison leaves the condition inactive without marking it bad; seconds and
    // comparison still hold what was given.
    if (compare != -1 && compare != 1) return;
    if (secondsAgo == 0) {
        badParameters = true;
        return;
    }
    interval = TimeInterval::Seconds(secondsAgo);
    active = true;
}

// ---- ADPathConditions ----

void ADPathConditions::Add(const std::string& path, FilterMode mode) {
    // Only entries of the same mode cover one another. An empty path is contained in every path,
    // so adding one replaces all entries of its mode, and a stored one covers later additions of
    // that mode.
    bool covered = false;
    for (auto entry = paths_.begin(); entry != paths_.end();) {
        const std::string& existing = entry->first;
        if (!existing.empty() && path.size() <= existing.size() && existing.find(path) != std::string::npos &&
            entry->second == mode) {
            // The reference to the erased key is dead from here on, so the loop goes straight to
            // the entry that erase returned.
            entry = paths_.erase(entry);  // the new, shorter path covers it
            continue;
        }
        if (!path.empty() && existing.size() <= path.size() && path.find(existing) != std::string::npos &&
            entry->second == mode) {
            covered = true;
        }
        ++entry;
    }
    // The path is the map key, so adding a stored path with the other mode switches that entry
    // instead of adding a second.
    if (!covered) paths_[path] = mode;
}

// ---- ComputerFilter ----

bool ComputerFilter::IsActive() const {
    // Groups count as soon as they hold a value, whatever their mode, unlike sites in
    // WebReportsFilter::IsActive, where the mode decides.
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
    for (FilterMode mode :
         {siteMode, idMode, categoryMode, sourceMode, severityMode, cveMode, sansMode, releaseDateMode}) {
        if (mode != kFilterOff) return true;
    }
    // A stored comment condition is enough here; its own mode is not looked at.
    return !comments.empty();
}

bool PatchelConditions::HasIncludeCondition() const {
    for (FilterMode mode :
         {siteMode, idMode, categoryMode, sourceMode, severityMode, cveMode, sansMode, releaseDateMode}) {
        if (mode == kFilterInclude) return true;
    }
    // Comment conditions carry a mode each, so they are searched one by one.
    for (const CommentCondition& comment : comments) {
        if (comment.mode == kFilterInclude) return true;
    }
    return false;
}

// The mode belongs to the whole set: adding "A" as included and then "B" as excluded leaves both
// names excluded. The category, source, severity, CVE, SANS and ID lists work the same way.
void PatchelConditions::AddSite(const std::string& name, bool include) {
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
    // Unlike the sets, this list keeps duplicates and the order of the calls.
    ids.push_back(id);
    idMode = ModeFromInclude(include);
}

void PatchelConditions::SetReleaseStart(const Date& date, bool include) {
    // An invalid date clears this end of the range, yet the mode below is still set. Start and end
    // share that mode, so the later of the two calls decides it.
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

// ---- WebReportsFilter ----

void WebReportsFilter::SetID(std::string_view text) {
    // Parsing comes first: when it throws, the filter keeps its previous owner and name.
    const WebReportsFilterID id = WebReportsFilterID::FromText(text);
    owner_ = id.GetUsername();
    name_ = id.GetName();
}

bool WebReportsFilter::IsActive() const {
    return databases_.IsActive() || computers_.IsActive() || patchels_.IsActive() || sites_.mode != kFilterOff;
}
