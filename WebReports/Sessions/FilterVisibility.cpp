#include "WebReports/Sessions/FilterVisibility.h"

#include <strings.h>

#include "Sharewell/Time/Clock.h"
#include "Store/Property/ReservedProperties.h"

namespace {

constexpr const char* kClientAdministrators = "client administrators";

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool EndsWithIgnoringCase(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           strncasecmp(text.data() + text.size() - tail.size(), tail.data(), tail.size()) == 0;
}

// Whether a test with the mode lets an item through: include needs a match,
// exclude needs none, any other mode tests nothing.
bool PassesWithMode(FilterMode mode, bool matches) {
    if (mode == kFilterInclude) return matches;
    if (mode == kFilterExclude) return !matches;
    return true;
}

bool PassesValueSet(FilterMode mode, const std::set<std::string>& values, const std::optional<std::string>& value) {
    return PassesWithMode(mode, value && values.count(*value) != 0);
}

// The identifiers of a CVE or SANS header: the entries between commas and
// blanks.
bool HeaderMatches(const std::optional<std::string>& header, const std::set<std::string>& values) {
    if (!header) return false;
    std::size_t start = 0;
    while (start < header->size()) {
        std::size_t end = header->find_first_of(", \t", start);
        if (end == std::string::npos) end = header->size();
        if (end > start && values.count(header->substr(start, end - start)) != 0) return true;
        start = end + 1;
    }
    return false;
}

RetrievedPropertyResultPtr FindResult(WebReportsSession& session, const std::string& propertyName,
                                      ComputerID computer) {
    const RetrievedPropertyID property = session.FindRetrievedPropertyID(propertyName);
    if (property == RetrievedPropertyID{}) return nullptr;
    try {
        return session.GetRetrievedPropertyResultStore().GetResult(
            property, computer, ResultLoadFlags::LoadAtOnce | ResultLoadFlags::LoadProperty);
    } catch (const NoSuchRetrievedPropertyID&) {
        return nullptr;
    }
}

// A "client administrators" value that lets every computer through: a
// master operator of the user store, or a name only the masthead lists.
bool NamesAMasterOperator(WebReportsSession& session, const PropertyCondition& condition) {
    const UserMap& users = session.GetUserStore().GetUsers();
    for (const std::string& value : condition.values) {
        const auto user = users.find(value);
        if (user != users.end()) {
            if (user->second.IsMaster()) return true;
            continue;
        }
        for (const MastheadOperator& entry : session.GetActionSiteMasthead().GetOperatorList().GetOperators())
            if (entry.GetDatabaseName() == value) return true;
    }
    return false;
}

bool ResultMatches(const RetrievedPropertyResult& result, const PropertyCondition& condition, bool ignoreCase) {
    if (result.IsFailure()) {
        if ((result.GetFlags() & RetrievedPropertyResult::UndefinedOperatorFlag) != 0 &&
            condition.HasValue("<undefined>"))
            return true;
        if (condition.HasValue("<error>")) return true;
    }
    // A failure carries its error text as the last entry: not an answer.
    const std::size_t answers =
        result.IsFailure() && result.GetValueCount() > 0 ? result.GetValueCount() - 1 : result.GetValueCount();
    if (answers == 0) return condition.HasValue("<none>");
    for (std::size_t index = 0; index < answers; ++index) {
        const std::string& answer = result.GetValue(index);
        if (!ignoreCase) {
            if (condition.HasValue(answer)) return true;
            continue;
        }
        for (const std::string& value : condition.values)
            if (EqualsIgnoringCase(answer, value)) return true;
    }
    return false;
}

bool PassesLastReport(WebReportsSession& session, ComputerID computer, const LastReportTimeCondition& condition) {
    if (!condition.active) return true;
    const std::int64_t limit =
        GetCurrentInstant().GetMicroseconds() - static_cast<std::int64_t>(condition.seconds) * 1000000;
    const std::int64_t last = session.GetComputerStore().GetLastReportTime(computer).GetMicroseconds();
    return condition.comparison < 0 ? last >= limit : last <= limit;
}

// A computer lies in a path when its Active Directory path ends with it
// (distinguished names name their containers last). Included paths need one
// match, excluded paths none.
bool PassesADPaths(WebReportsSession& session, ComputerID computer, const ADPathConditions& paths) {
    if (paths.IsEmpty()) return true;
    std::vector<std::string> values;
    try {
        const RetrievedPropertyResultPtr result = session.GetRetrievedPropertyResultStore().GetReservedPropertyResult(
            ReservedPropertyKey::ActiveDirectoryPath, computer,
            ResultLoadFlags::LoadAtOnce | ResultLoadFlags::LoadProperty);
        if (result && !result->IsFailure())
            for (std::size_t index = 0; index < result->GetValueCount(); ++index)
                values.push_back(result->GetValue(index));
    } catch (const NoSuchRetrievedPropertyID&) {}
    bool anyInclude = false;
    bool included = false;
    for (const auto& [path, mode] : paths.GetPaths()) {
        bool inPath = false;
        for (const std::string& value : values) inPath = inPath || EndsWithIgnoringCase(value, path);
        if (mode == kFilterExclude && inPath) return false;
        if (mode == kFilterInclude) {
            anyInclude = true;
            included = included || inPath;
        }
    }
    return !anyInclude || included;
}

// Group identifiers are "<database>/<site>/<group number>".
bool PassesGroups(const SessionFilterScope& scope, ComputerID computer, const ValueSetCondition& groups) {
    if (groups.mode != kFilterInclude && groups.mode != kFilterExclude) return true;
    bool member = false;
    for (const auto& [group, record] : scope.session.GetComputerGroupStore().GetGroups()) {
        const std::string id = scope.databaseName + "/" + record.SiteName + "/" + std::to_string(group.ID);
        if (groups.values.count(id) != 0 && scope.session.GetComputerGroupStore().IsMember(computer, group)) {
            member = true;
            break;
        }
    }
    return PassesWithMode(groups.mode, member);
}

bool CommentMatches(const Comment& comment, const CommentCondition& condition) {
    const std::string& text = comment.Text;
    const std::string& wanted = condition.text;
    switch (condition.match) {
        case kCommentEquals: return EqualsIgnoringCase(text, wanted);
        case kCommentStartsWith: return text.compare(0, wanted.size(), wanted) == 0 && text.size() >= wanted.size();
        case kCommentContains: return text.find(wanted) != std::string::npos;
        case kCommentEndsWith:
            return text.size() >= wanted.size() &&
                   text.compare(text.size() - wanted.size(), wanted.size(), wanted) == 0;
    }
    return false;
}

}  // namespace

std::string SiteDisplayNameInSession(const SessionFilterScope& scope, SiteID site) {
    VNTSiteStore& sites = scope.session.GetSiteStore();
    if (!sites.HasSite(site)) return std::string();
    const VNTSite& record = sites.GetSite(site);
    if (record.IsActionSite()) return "ActionSite (" + scope.databaseName + ")";
    return record.Name;
}

bool ComputerPassesColumnConditions(const SessionFilterScope& scope, ComputerID computer, const ComputerFilter& part) {
    StoreLoadFlags required{};
    required[StoreFlag::Properties] = required[StoreFlag::Analyses] = true;
    if (!scope.ready(scope.databaseID, required)) return false;
    for (const auto& [lowerName, condition] : part.properties.GetConditions()) {
        const FilterMode mode = part.properties.GetMode(lowerName);
        if (mode != kFilterInclude && mode != kFilterExclude) continue;
        const bool administrators = lowerName == kClientAdministrators;
        bool matches = false;
        if (administrators && NamesAMasterOperator(scope.session, condition)) {
            matches = true;
        } else {
            const RetrievedPropertyResultPtr result = FindResult(scope.session, condition.name, computer);
            matches = result ? ResultMatches(*result, condition, administrators) : condition.HasValue("<not reported>");
        }
        if (!PassesWithMode(mode, matches)) return false;
    }
    return true;
}

bool ComputerPassesFilterPart(const SessionFilterScope& scope, ComputerID computer, const ComputerFilter& part) {
    if (!part.IsActive()) return true;
    return ComputerPassesColumnConditions(scope, computer, part) &&
           PassesLastReport(scope.session, computer, part.lastReportTime) &&
           PassesADPaths(scope.session, computer, part.adPaths) && PassesGroups(scope, computer, part.groups);
}

bool VisibleComputersOfDatabase(const SessionFilterScope& scope, const WebReportsFilter& first,
                                const WebReportsFilter& second, VisibleComputerSet& out) {
    StoreLoadFlags required{};
    required[StoreFlag::Computers] = true;
    if (!scope.ready(scope.databaseID, required)) return false;
    for (const ComputerID computer : scope.session.GetComputerStore().GetComputerIDs())
        if (ComputerPassesFilterPart(scope, computer, first.GetComputers()) &&
            ComputerPassesFilterPart(scope, computer, second.GetComputers()))
            out.insert(computer);
    return true;
}

bool PatchelPassesFilter(const SessionFilterScope& scope, const VNTPatchel& patchel, const ValueSetCondition& sites,
                         const PatchelConditions& part, const PatchelIdentitySet& listed) {
    const std::string siteName = SiteDisplayNameInSession(scope, patchel.GetSiteID());
    if (sites.mode == kFilterInclude || sites.mode == kFilterExclude)
        if (!PassesWithMode(sites.mode, sites.values.count(siteName) != 0)) return false;
    if (!part.IsActive()) return true;
    if (!PassesWithMode(part.idMode, listed.count(patchel.GetPatchelID()) != 0)) return false;
    if (!PassesWithMode(part.siteMode, part.siteNames.count(siteName) != 0)) return false;
    if (!PassesValueSet(part.categoryMode, part.categories, patchel.GetCategory())) return false;
    if (!PassesValueSet(part.sourceMode, part.sources, patchel.GetSource())) return false;
    if (!PassesValueSet(part.severityMode, part.severities, patchel.GetSourceSeverity())) return false;
    if (!PassesWithMode(part.cveMode, HeaderMatches(patchel.GetCVEHeader(), part.cves))) return false;
    if (!PassesWithMode(part.sansMode, HeaderMatches(patchel.GetSANSHeader(), part.sans))) return false;
    if (part.releaseDateMode == kFilterInclude || part.releaseDateMode == kFilterExclude) {
        const std::optional<Date>& released = patchel.GetSourceReleaseDate();
        const bool inRange = released && (!part.releaseStart.IsValid() || !released->IsBefore(part.releaseStart)) &&
                             (!part.releaseEnd.IsValid() || !part.releaseEnd.IsBefore(*released));
        if (!PassesWithMode(part.releaseDateMode, inRange)) return false;
    }
    if (!part.comments.empty()) {
        const CommentsByRow& comments = scope.session.GetCommentStore().GetPatchelComments(patchel.GetPatchelID());
        for (const CommentCondition& condition : part.comments) {
            bool matches = false;
            for (const auto& [row, comment] : comments) matches = matches || CommentMatches(comment, condition);
            if (condition.mode == kFilterInclude && !matches) return false;
            if (condition.mode == kFilterExclude && matches) return false;
        }
    }
    return true;
}

bool VisiblePatchelsOfDatabase(const SessionFilterScope& scope, const WebReportsFilter& first,
                               const WebReportsFilter& second, VisiblePatchelSet& out) {
    StoreLoadFlags required{};
    required[StoreFlag::Patchels] = true;
    if (!scope.ready(scope.databaseID, required)) return false;
    const auto listedOf = [](const PatchelConditions& part) {
        PatchelIdentitySet listed;
        if (part.idMode != kFilterOff)
            for (const PatchelIdentity& id : part.ids) listed.insert(VNTPatchelID{id.first, id.second});
        return listed;
    };
    const PatchelIdentitySet firstListed = listedOf(first.GetPatchels());
    const PatchelIdentitySet secondListed = listedOf(second.GetPatchels());
    PatchelStore& patchels = scope.session.GetPatchelStore();
    for (const VNTPatchelID& id : patchels.GetAllIDs()) {
        const VNTPatchel& patchel = patchels.GetPatchel(id);
        if (PatchelPassesFilter(scope, patchel, first.GetSites(), first.GetPatchels(), firstListed) &&
            PatchelPassesFilter(scope, patchel, second.GetSites(), second.GetPatchels(), secondListed))
            out.insert(id);
    }
    return true;
}
