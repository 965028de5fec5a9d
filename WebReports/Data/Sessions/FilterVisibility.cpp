/*
 * Decides which computers and Patchels of one database session get through two filters. Both set
 * builders ask the scope whether their store is loaded, then walk the store's IDs and keep those
 * that pass the first filter and then the second. A computer goes through column conditions, last
 * report time, directory paths and groups; a Patchel goes through its site, listed IDs, single
 * fields, release date and comments. The first refusal ends the tests for that item. Results,
 * groups, sites and comments are read through the scope's session, and nothing is remembered here
 * between calls.
 */
#include "WebReports/Data/Sessions/FilterVisibility.h"

#include <strings.h>

#include "Sharewell/Time/Clock.h"
#include "Store/Property/ReservedProperties.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"

namespace {

// Compared exactly with the key of a column condition, so it must be spelled as those keys are;
// otherwise the master operator shortcut and the case-blind comparison never apply.
constexpr const char* kClientAdministrators = "client administrators";

// The sizes are compared first because strncasecmp looks at a.size() characters alone: without
// that, "bob" would equal "bobby".
bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Whether a test with the mode lets an item through: include needs a match,
// exclude needs none, any other mode tests nothing.
bool PassesWithMode(FilterMode mode, bool matches) {
    if (mode == kFilterInclude) return matches;
    if (mode == kFilterExclude) return !matches;
    return true;
}

// A missing value is looked up as an empty string. With "High" as the one listed value, a Patchel
// without a severity fails an Include and passes an Exclude.
bool PassesValueSet(FilterMode mode, const std::set<std::string>& values, const std::optional<std::string>& value) {
    return PassesWithMode(mode, values.count(value.value_or(std::string())) != 0);
}

// Null stands both for a property the session does not know and for one without a result; the
// column conditions treat the two alike, as "<not reported>".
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
            // A name found in the user store is settled there: a user who is no master does not
            // get a second chance through the masthead's list.
            continue;
        }
        for (const MastheadOperator& entry : session.GetActionSiteMasthead().GetOperatorList().GetOperators())
            if (entry.GetDatabaseName() == value) return true;
    }
    return false;
}

// An undefined result matches "<undefined>" alone; an error result matches
// "<error>"; a result without an answer (an error's text, which it carries
// last, is none) matches "<none>"; otherwise one of its answers must be among
// the values.
bool ResultMatches(const RetrievedPropertyResult& result, const PropertyCondition& condition, bool ignoreCase) {
    if ((result.GetFlags() & RetrievedPropertyResult::UndefinedOperatorFlag) != 0)
        return condition.HasValue("<undefined>");
    // A failure does not return false here: it may carry answers ahead of its error text, and
    // those can still match a value below.
    if (result.IsFailure() && condition.HasValue("<error>")) return true;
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
            if (SameIgnoringCase(answer, value)) return true;
    }
    return false;
}

// The threshold is the current time less the interval. With one day, a report from two hours ago
// lies after the threshold: it passes a negative comparison and fails any other. A report exactly
// on the threshold passes both ways. The clock is read again for each computer tested.
bool PassesLastReport(WebReportsSession& session, ComputerID computer, const LastReportTimeCondition& condition) {
    if (!condition.active) return true;
    const std::int64_t threshold = (GetCurrentInstant() - condition.interval).GetMicroseconds();
    const std::int64_t last = session.GetComputerStore().GetLastReportTime(computer).GetMicroseconds();
    return condition.comparison < 0 ? last >= threshold : last <= threshold;
}

// The computer's Active Directory path: the text of its result, empty for an
// error, no result or no such property.
std::string ADPathOf(WebReportsSession& session, ComputerID computer) {
    try {
        const RetrievedPropertyResultPtr result = session.GetRetrievedPropertyResultStore().GetReservedPropertyResult(
            ReservedPropertyKey::ActiveDirectoryPath, computer,
            ResultLoadFlags::LoadAtOnce | ResultLoadFlags::LoadProperty);
        // A failed result holds its error text among its values, so the failure is tested before
        // the first value is taken; otherwise paths would be searched for in an error message.
        if (result && !result->IsFailure() && result->GetValueCount() > 0) return result->GetValue(0);
    } catch (const NoSuchRetrievedPropertyID&) {}
    return std::string();
}

// The paths in path order: the first that the computer's path contains
// (byte-exact) decides, an Exclude rejecting and an Include accepting; without
// one the computer is rejected when some path is an Include.
bool PassesADPaths(WebReportsSession& session, ComputerID computer, const ADPathConditions& paths) {
    if (paths.IsEmpty()) return true;
    const std::string value = ADPathOf(session, computer);
    // The order of the paths is part of the outcome. With "OU=Sales" as Include and "OU=West" as
    // Exclude, a computer under both is accepted, since "OU=Sales" comes first. A path with
    // another mode decides nothing and the walk goes on.
    for (const auto& [path, mode] : paths.GetPaths()) {
        // A computer without a path contains nothing, not even an empty filter path, which
        // std::string::find would report as found at position 0.
        const bool found = !value.empty() && value.size() >= path.size() && value.find(path) != std::string::npos;
        if (!found) continue;
        if (mode == kFilterExclude) return false;
        if (mode == kFilterInclude) return true;
    }
    return !paths.HasInclude();
}

// The group of a group value "<database>/<site display name>/<group ID>" in
// the scope's session, when the value names this database and a group of a
// site the session knows.
std::optional<VNTPatchelID> GroupOfValue(const SessionFilterScope& scope, const std::string& value) {
    try {
        std::string database, rest;
        SplitObjectIdentifier(value, database, rest, true);
        // Group numbers belong to their database: group 60 of another one must not be taken for
        // group 60 here.
        if (database != scope.databaseName) return std::nullopt;
        std::string siteName;
        std::uint32_t groupID = 0;
        ParseObjectIdentifier(rest, siteName, groupID);
        const std::optional<SiteID> site = SiteOfDisplayNameInSession(scope, siteName);
        if (!site) return std::nullopt;
        return VNTPatchelID{*site, static_cast<std::int32_t>(groupID)};
    } catch (const ExceptionPL&) {
        return std::nullopt;  // a value that names no group matches nothing
    }
}

// One membership decides. Under Include it accepts, under Exclude it refuses, and with any other
// mode both returns are true. A value that resolves to no group is skipped, so when no value
// resolves, Include refuses the computer and Exclude accepts it.
bool PassesGroups(const SessionFilterScope& scope, ComputerID computer, const ValueSetCondition& groups) {
    if (groups.IsEmpty()) return true;
    for (const std::string& value : groups.values) {
        const std::optional<VNTPatchelID> group = GroupOfValue(scope, value);
        if (group && scope.session.GetComputerGroupStore().IsMember(computer, *group))
            return groups.mode != kFilterExclude;
    }
    return groups.mode != kFilterInclude;
}

// The running result of the comment conditions: each Include needs a
// matching comment, each Exclude none.
bool PassesComments(const CommentsByRow& comments, const std::vector<CommentCondition>& conditions) {
    for (const CommentCondition& condition : conditions) {
        if (condition.mode != kFilterInclude && condition.mode != kFilterExclude) continue;
        bool matched = false;
        for (const auto& [row, comment] : comments) {
            if (condition.Matches(comment.Text)) {
                matched = true;
                break;
            }
        }
        // The conditions are joined by "and", so one failure settles the Patchel. Without
        // comments, an Include fails and an Exclude passes.
        if (!PassesWithMode(condition.mode, matched)) return false;
    }
    return true;
}

}  // namespace

std::string SiteDisplayNameInSession(const SessionFilterScope& scope, SiteID site) {
    VNTSiteStore& sites = scope.session.GetSiteStore();
    if (!sites.HasSite(site)) return std::string();
    const VNTSite& record = sites.GetSite(site);
    if (record.IsActionSite()) return "ActionSite (" + scope.databaseName + ")";
    return record.Name;
}

std::optional<SiteID> SiteOfDisplayNameInSession(const SessionFilterScope& scope, const std::string& name) {
    VNTSiteStore& sites = scope.session.GetSiteStore();
    // The text must stay the same as the one SiteDisplayNameInSession builds, or group values
    // naming the action site no longer resolve. A name with another database in the brackets goes
    // on to the ordinary lookup.
    if (name == "ActionSite (" + scope.databaseName + ")") {
        for (const auto& [site, record] : sites.GetSiteMap())
            if (record.IsActionSite()) return site;
        return std::nullopt;
    }
    try {
        return sites.FindSiteIDByName(name);
    } catch (const NoSuchSite&) {
        return std::nullopt;
    }
}

std::string PatchelSiteDisplayNameInSession(const SessionFilterScope& scope, const VNTPatchel& patchel) {
    if (patchel.GetSMIMEFields().IsCustomSite()) return patchel.GetSMIMEFields().GetCustomSiteName().GetDisplayName();
    return SiteDisplayNameInSession(scope, patchel.GetSiteID());
}

bool ComputerPassesColumnConditions(const SessionFilterScope& scope, ComputerID computer, const ComputerFilter& part) {
    StoreLoadFlags required{};
    required[StoreFlag::Properties] = required[StoreFlag::Analyses] = true;
    // Asked before the conditions are looked at, so a part that has nothing but groups or paths
    // also needs these stores. Until they are loaded the computer is refused, not reported as an
    // error.
    if (!scope.ready(scope.databaseID, required)) return false;
    for (const auto& [lowerName, condition] : part.properties.GetConditions()) {
        const FilterMode mode = part.properties.GetMode(lowerName);
        if (mode != kFilterInclude && mode != kFilterExclude) continue;
        const bool administrators = lowerName == kClientAdministrators;
        bool matches = false;
        // The match is set without reading the computer's own result: an Include of a master
        // operator passes this condition for any computer, an Exclude refuses any.
        if (administrators && NamesAMasterOperator(scope.session, condition)) {
            matches = true;
        } else {
            const RetrievedPropertyResultPtr result = FindResult(scope.session, condition.name, computer);
            // A computer without a result matches "<not reported>" and no other value, so it
            // passes an Exclude of ordinary values. Letter case is ignored for the administrators
            // column alone.
            matches = result ? ResultMatches(*result, condition, administrators) : condition.HasValue("<not reported>");
        }
        if (!PassesWithMode(mode, matches)) return false;
    }
    return true;
}

// An inactive part passes without any readiness check. The column conditions must stay first,
// because their check of the property stores also covers the path lookup, which makes none itself.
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
    const ComputerStore& store = scope.session.GetComputerStore();
    std::vector<ComputerID> visible;
    visible.reserve(store.GetComputerIDs().size());
    for (const ComputerID computer : store.GetComputerIDs())
        if (ComputerPassesFilterPart(scope, computer, first.GetComputers()) &&
            ComputerPassesFilterPart(scope, computer, second.GetComputers()))
            visible.push_back(computer);
    out = VisibleComputerSet(std::move(visible), store.GetComputerIndex());
    return true;
}

bool PatchelPassesFilter(const SessionFilterScope& scope, const VNTPatchel& patchel, const ValueSetCondition& sites,
                         const PatchelConditions& part, const PatchelIdentitySet& listed) {
    const std::string siteName = PatchelSiteDisplayNameInSession(scope, patchel);
    if (!sites.Accepts(siteName)) return false;
    if (!part.IsActive()) return true;
    if (!PassesWithMode(part.idMode, listed.count(patchel.GetPatchelID()) != 0)) return false;
    if (!PassesWithMode(part.siteMode, part.HasSite(siteName))) return false;
    if (!PassesValueSet(part.categoryMode, part.categories, patchel.GetCategory())) return false;
    if (!PassesValueSet(part.sourceMode, part.sources, patchel.GetSource())) return false;
    if (!PassesValueSet(part.severityMode, part.severities, patchel.GetSourceSeverity())) return false;
    if (!PassesWithMode(part.cveMode, part.MatchesCVE(patchel.GetCVEHeader().value_or(std::string())))) return false;
    if (!PassesWithMode(part.sansMode, part.MatchesSANS(patchel.GetSANSHeader().value_or(std::string())))) return false;
    if (part.releaseDateMode == kFilterInclude || part.releaseDateMode == kFilterExclude) {
        const std::optional<Date>& released = patchel.GetSourceReleaseDate();
        // Both ends belong to the range, and an invalid bound leaves its side open. From January 1
        // to January 31, a release on January 31 is inside because the end is not before it. A
        // Patchel without a release date is in no range: Include refuses it, Exclude passes it.
        const bool inRange = released && (!part.releaseStart.IsValid() || !released->IsBefore(part.releaseStart)) &&
                             (!part.releaseEnd.IsValid() || !part.releaseEnd.IsBefore(*released));
        if (!PassesWithMode(part.releaseDateMode, inRange)) return false;
    }
    if (!part.comments.empty() &&
        !PassesComments(scope.session.GetCommentStore().GetPatchelComments(patchel.GetPatchelID()), part.comments))
        return false;
    return true;
}

bool VisiblePatchelsOfDatabase(const SessionFilterScope& scope, const WebReportsFilter& first,
                               const WebReportsFilter& second, VisiblePatchelSet& out) {
    StoreLoadFlags required{};
    required[StoreFlag::Patchels] = true;
    if (!scope.ready(scope.databaseID, required)) return false;
    // Builds the hash set once per filter, so that testing a Patchel is one lookup and not a walk
    // through the listed IDs.
    const auto listedOf = [](const PatchelConditions& part) {
        PatchelIdentitySet listed;
        if (part.idMode != kFilterOff)
            for (const PatchelIdentity& id : part.ids) listed.insert(VNTPatchelID{id.first, id.second});
        return listed;
    };
    const PatchelIdentitySet firstListed = listedOf(first.GetPatchels());
    const PatchelIdentitySet secondListed = listedOf(second.GetPatchels());
    PatchelStore& patchels = scope.session.GetPatchelStore();
    // Passing IDs are added to what the caller's set already holds, unlike the computer set, which
    // is replaced as a whole.
    for (const VNTPatchelID& id : patchels.GetAllIDs()) {
        const VNTPatchel& patchel = patchels.GetPatchel(id);
        if (PatchelPassesFilter(scope, patchel, first.GetSites(), first.GetPatchels(), firstListed) &&
            PatchelPassesFilter(scope, patchel, second.GetSites(), second.GetPatchels(), secondListed))
            out.insert(id);
    }
    return true;
}
