// The data context's store walks and its look-ups over the sessions.

#include "Store/Property/ReservedProperties.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Data/Sessions/WebReportsSession.h"
#include "WebReports/Data/StoreWalks/AnalysisCursors.h"
#include "WebReports/Data/StoreWalks/ComputerLookups.h"
#include "WebReports/Data/StoreWalks/RecordCursors.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"

using Context = WebReportsDataContext;

namespace {

// Builds a cursor with the caller's visible sets handed on as lvalues, so nothing is moved out of
// them and no copy is made here. The parameters are non-const references, so a temporary set does
// not bind. Cursors that take no arguments are made with std::make_shared directly.
template <typename Cursor, typename... Arguments>
std::shared_ptr<Cursor> Make(Arguments&... arguments) {
    return std::make_shared<Cursor>(arguments...);
}

}  // namespace

// ---- Patchels ----

Context::PatchelHandle Context::BeginPatchels() {
    // The pattern for the walks below: BeginOverAll gets the context, a new cursor and the key to
    // start from, while FindInDatabase gets the key sought and one database number. The handle's
    // functions take the key before the database, whatever the order of the parameters here.
    return PatchelHandle::BeginOverAll(*this, Make<patchel_iterator_interface>(GetVisiblePatchelSets()),
                                       VNTPatchelID{-1, -1});
}

// No database is named, so the handle may stand in any database that has the Patchel; a caller
// that needs a given one uses FindPatchelInDatabase, as GetPatchelVisibilityFlags does.
Context::PatchelHandle Context::FindPatchel(const VNTPatchelID& id) {
    return PatchelHandle::FindOverAll(*this, Make<patchel_iterator_interface>(GetVisiblePatchelSets()), id);
}

Context::PatchelHandle Context::FindPatchelInDatabase(const VNTPatchelID& id, std::int32_t databaseID) {
    return PatchelHandle::FindInDatabase(*this, Make<patchel_iterator_interface>(GetVisiblePatchelSets()), id,
                                         databaseID);
}

// Starts at computer 0 of the one Patchel. ListPatchelComputerPairs and SplitPatchelComputers take
// each row as that Patchel's without comparing ids, so the walk has to end with it; they ask the
// handle for each row's database because the walk crosses databases. The cursor gets the computer
// sets only, so whether the user may see the Patchel is a separate question.
Context::PatchelResultHandle Context::BeginPatchelResults(const VNTPatchelID& id) {
    return PatchelResultHandle::BeginOverAll(*this, Make<patchel_result_iterator_interface>(GetVisibleComputerSets()),
                                             PatchelComputerKey{id, 0});
}

Context::PatchelResultHandle Context::FindPatchelResults(const VNTPatchelID& id, std::int32_t databaseID,
                                                         ComputerID computer) {
    return PatchelResultHandle::FindInDatabase(*this, Make<patchel_result_iterator_interface>(GetVisibleComputerSets()),
                                               PatchelComputerKey{id, computer}, databaseID);
}

// A row joins a Patchel and a computer, so this cursor gets both visible sets, the computers
// first.
Context::PatchelAllResultHandle Context::BeginAllPatchelResults() {
    return PatchelAllResultHandle::BeginOverAll(
        *this, Make<patchel_all_result_iterator_interface>(GetVisibleComputerSets(), GetVisiblePatchelSets()),
        VNTPatchelID{-1, -1});
}

// Comment cursors, here and for computers and actions, are made without a visible set; the context
// given to the handle is their only tie to the user's view.
Context::PatchelCommentHandle Context::BeginPatchelComments() {
    return PatchelCommentHandle::BeginOverAll(*this, std::make_shared<patchel_comment_iterator_interface>(),
                                              VNTPatchelID{-1, -1});
}

// One position of the handle stands for all comments on the Patchel in that database, deleted ones
// included: found->second is a collection of rows. GetPatchelComments drops the deleted ones, and
// another caller has to do so itself.
Context::PatchelCommentHandle Context::FindPatchelComments(const VNTPatchelID& id, std::int32_t databaseID) {
    return PatchelCommentHandle::FindInDatabase(*this, std::make_shared<patchel_comment_iterator_interface>(), id,
                                                databaseID);
}

Context::PatchelHistoryHandle Context::BeginPatchelHistory() {
    return PatchelHistoryHandle::BeginOverAll(*this, std::make_shared<patchel_history_iterator_interface>(), Instant());
}

// ---- Computers ----

Context::ComputerHandle Context::BeginComputers() {
    return ComputerHandle::BeginOverAll(*this, Make<computer_iterator_interface>(GetVisibleComputerSets()), 0);
}

Context::ComputerHandle Context::FindComputerInDatabase(ComputerID computer, std::int32_t databaseID) {
    return ComputerHandle::FindInDatabase(*this, Make<computer_iterator_interface>(GetVisibleComputerSets()), computer,
                                          databaseID);
}

Context::ComputerHistoryHandle Context::BeginComputerHistory() {
    return ComputerHistoryHandle::BeginOverAll(*this, std::make_shared<computer_history_iterator_interface>(),
                                               Instant());
}

Context::ComputerHistoryHandle Context::FindComputerHistory(std::int32_t databaseID, Instant time) {
    return ComputerHistoryHandle::FindInDatabase(*this, std::make_shared<computer_history_iterator_interface>(), time,
                                                 databaseID);
}

Context::ComputerCommentHandle Context::BeginComputerComments() {
    return ComputerCommentHandle::BeginOverAll(*this, std::make_shared<computer_comment_iterator_interface>(), 0);
}

Context::ComputerCommentHandle Context::FindComputerComments(ComputerID computer, std::int32_t databaseID) {
    return ComputerCommentHandle::FindInDatabase(*this, std::make_shared<computer_comment_iterator_interface>(),
                                                 computer, databaseID);
}

Context::ComputerGroupHandle Context::BeginComputerGroups() {
    return ComputerGroupHandle::BeginOverAll(*this, std::make_shared<computer_group_iterator_interface>(),
                                             VNTPatchelID{-1, -1});
}

// A computer group is identified by the same pair of site and number as a Patchel, so an id of one
// kind passes for the other without a compile error.
Context::ComputerGroupHandle Context::FindComputerGroup(const VNTPatchelID& group, std::int32_t databaseID) {
    return ComputerGroupHandle::FindInDatabase(*this, std::make_shared<computer_group_iterator_interface>(), group,
                                               databaseID);
}

Context::GroupsOfComputerHandle Context::FindGroupsOfComputer(ComputerID computer, std::int32_t databaseID) {
    return GroupsOfComputerHandle::FindInDatabase(*this, std::make_shared<groups_of_computer_iterator_interface>(),
                                                  computer, databaseID);
}

// ---- Actions ----

Context::ActionHandle Context::BeginActions() {
    // Actions are narrowed by the visible Patchel sets, their results by the visible computer
    // sets. A visible action can therefore have no visible result; SummarizeActionResults returns
    // false for it.
    return ActionHandle::BeginOverAll(*this, Make<action_iterator_interface>(GetVisiblePatchelSets()), 0);
}

// Uses the cursor type of BeginActions, while FindActionInDatabase uses that of BeginAllActions.
// An action number means something only together with its database. The database comes first in
// this and the other action functions, but last in FindActionComments.
Context::ActionHandle Context::FindTopLevelActionInDatabase(std::int32_t databaseID, ActionID action) {
    return ActionHandle::FindInDatabase(*this, Make<action_iterator_interface>(GetVisiblePatchelSets()), action,
                                        databaseID);
}

Context::AllActionHandle Context::BeginAllActions() {
    return AllActionHandle::BeginOverAll(*this, Make<all_action_iterator_interface>(GetVisiblePatchelSets()), 0);
}

Context::AllActionHandle Context::FindActionInDatabase(std::int32_t databaseID, ActionID action) {
    return AllActionHandle::FindInDatabase(*this, Make<all_action_iterator_interface>(GetVisiblePatchelSets()), action,
                                           databaseID);
}

// Begins in the given database but does not stop at its end: the walk goes on into later
// databases, where the same number is another action. A caller that wants one database compares
// GetDatabaseID at each step, as SummarizeActionResults does. For action 57 the start key is {0,
// 57}.
Context::ActionResultHandle Context::BeginActionResults(std::int32_t databaseID, ActionID action) {
    return ActionResultHandle::BeginInDatabase(*this, Make<action_result_iterator_interface>(GetVisibleComputerSets()),
                                               ComputerActionKey{0, action}, databaseID);
}

Context::ActionResultHandle Context::FindActionResult(std::int32_t databaseID, ActionID action, ComputerID computer) {
    // The key puts the computer before the action, the reverse of this function's parameters:
    // action 57 on computer 12 is sought as {12, 57}. PatchelComputerKey has the computer last.
    return ActionResultHandle::FindInDatabase(*this, Make<action_result_iterator_interface>(GetVisibleComputerSets()),
                                              ComputerActionKey{computer, action}, databaseID);
}

Context::ActionCommentHandle Context::BeginActionComments() {
    return ActionCommentHandle::BeginOverAll(*this, std::make_shared<action_comment_iterator_interface>(), 0);
}

Context::ActionCommentHandle Context::FindActionComments(ActionID action, std::int32_t databaseID) {
    return ActionCommentHandle::FindInDatabase(*this, std::make_shared<action_comment_iterator_interface>(), action,
                                               databaseID);
}

// ---- Analyses and properties ----

Context::AnalysisHandle Context::BeginAnalyses() {
    return AnalysisHandle::BeginOverAll(*this, std::make_shared<analysis_iterator_interface>(), 0);
}

Context::AnalysisHandle Context::FindAnalysis(std::uint32_t activationID, std::int32_t databaseID) {
    return AnalysisHandle::FindInDatabase(*this, std::make_shared<analysis_iterator_interface>(), activationID,
                                          databaseID);
}

Context::PatchelAnalysisHandle Context::FindPatchelAnalysis(const VNTPatchelID& analysis, std::int32_t databaseID) {
    return PatchelAnalysisHandle::FindInDatabase(*this, std::make_shared<patchel_analysis_iterator_interface>(),
                                                 analysis, databaseID);
}

Context::AnalysisPropertyHandle Context::BeginAnalysisProperties() {
    return AnalysisPropertyHandle::BeginOverAll(*this, std::make_shared<analysis_property_iterator_interface>(),
                                                RetrievedPropertyID());
}

Context::AnalysisPropertyHandle Context::FindAnalysisProperty(const RetrievedPropertyID& property,
                                                              std::int32_t databaseID) {
    return AnalysisPropertyHandle::FindInDatabase(*this, std::make_shared<analysis_property_iterator_interface>(),
                                                  property, databaseID);
}

Context::AnalysisVisiblePropertyHandle Context::BeginVisibleAnalysisProperties() {
    return AnalysisVisiblePropertyHandle::BeginOverAll(
        *this, std::make_shared<analysis_visible_property_iterator_interface>(), RetrievedPropertyID());
}

Context::PropertyHandle Context::BeginProperties() {
    return PropertyHandle::BeginOverAll(*this, std::make_shared<property_iterator_interface>(), RetrievedPropertyID());
}

Context::PropertyHandle Context::FindProperty(const RetrievedPropertyID& property, std::int32_t databaseID) {
    return PropertyHandle::FindInDatabase(*this, std::make_shared<property_iterator_interface>(), property, databaseID);
}

// Universal properties are read through the plain property walk. This function and
// FindUniversalProperty only forward, so a change to BeginProperties or FindProperty reaches their
// callers too.
Context::PropertyHandle Context::BeginUniversalProperties() { return BeginProperties(); }

Context::PropertyHandle Context::FindUniversalProperty(const RetrievedPropertyID& property, std::int32_t databaseID) {
    return FindProperty(property, databaseID);
}

// ---- Unmanaged assets and custom sites ----

Context::UnmanagedAssetHandle Context::BeginUnmanagedAssets() {
    return UnmanagedAssetHandle::BeginOverAll(*this, std::make_shared<unmanagedasset_iterator_interface>(), 0);
}

// Assets, their sources and their fields are each keyed by a plain std::uint32_t, so the compiler
// does not notice a source number passed for an asset; the cursor type alone decides what is
// looked up.
Context::UnmanagedAssetHandle Context::FindUnmanagedAsset(std::uint32_t asset, std::int32_t databaseID) {
    return UnmanagedAssetHandle::FindInDatabase(*this, std::make_shared<unmanagedasset_iterator_interface>(), asset,
                                                databaseID);
}

Context::UnmanagedAssetSourceHandle Context::FindUnmanagedAssetSource(std::uint32_t source, std::int32_t databaseID) {
    return UnmanagedAssetSourceHandle::FindInDatabase(
        *this, std::make_shared<unmanagedasset_source_iterator_interface>(), source, databaseID);
}

Context::UnmanagedAssetFieldHandle Context::BeginUnmanagedAssetFields() {
    return UnmanagedAssetFieldHandle::BeginOverAll(*this, std::make_shared<unmanagedasset_field_iterator_interface>(),
                                                   0);
}

Context::UnmanagedAssetFieldHandle Context::FindUnmanagedAssetField(std::uint32_t field, std::int32_t databaseID) {
    return UnmanagedAssetFieldHandle::FindInDatabase(*this, std::make_shared<unmanagedasset_field_iterator_interface>(),
                                                     field, databaseID);
}

Context::CustomSiteHandle Context::BeginCustomSites() {
    return CustomSiteHandle::BeginOverAll(*this, std::make_shared<custom_site_iterator_interface>(), CustomSiteName());
}

Context::CustomSiteHandle Context::FindCustomSite(const CustomSiteName& name, std::int32_t databaseID) {
    return CustomSiteHandle::FindInDatabase(*this, std::make_shared<custom_site_iterator_interface>(), name,
                                            databaseID);
}

// ---- Operators and web reports ----

Context::UserHandle Context::BeginUsers() {
    return UserHandle::BeginOverAll(*this, std::make_shared<user_iterator_interface>(), std::string());
}

Context::UserHandle Context::FindUser(std::int32_t databaseID, const std::string& userName) {
    return UserHandle::FindInDatabase(*this, std::make_shared<user_iterator_interface>(), userName, databaseID);
}

Context::WebReportHandle Context::BeginWebReports() {
    return WebReportHandle::BeginOverAll(*this, std::make_shared<web_report_iterator_interface>(), WebReportID());
}

// Takes no database number and searches over all databases; the id itself can carry a site and a
// database, which GetWebReportURL tests.
Context::WebReportHandle Context::FindWebReport(const WebReportID& id) {
    return WebReportHandle::FindOverAll(*this, std::make_shared<web_report_iterator_interface>(), id);
}

// ---- Report times and wizards ----

Context::ComputerReportTimeHandle Context::FindComputerReportTime(std::int32_t databaseID, ComputerID computer) {
    // ComputerLookups::FindReportTime gives the same answer for many rows without a cursor for
    // each. The two have to agree: if this cursor comes to need another store loaded,
    // ComputerLookups::Resolve has to require it as well, or one shows a time where the other
    // shows none.
    return ComputerReportTimeHandle::FindInDatabase(
        *this, Make<computer_report_time_iterator_interface>(GetVisibleComputerSets()), computer, databaseID);
}

Context::WizardHandle Context::BeginWizards() {
    return WizardHandle::BeginOverAll(*this, std::make_shared<wizard_iterator_interface>(), WizardID());
}

Context::WizardHandle Context::EndByWizardID() { return WizardHandle(); }

// ---- Results of one property ----

Context::PropertyComputerResultHandle Context::BeginPropertyComputerResults(const RetrievedPropertyID& property,
                                                                            std::int32_t databaseID,
                                                                            std::uint32_t fetchMode) {
    // The start key names computer 0 and carries the fetch mode along with the property.
    // BeginInDatabase is the call BeginActionResults makes, whose walk goes on into later
    // databases, so compare GetDatabaseID before taking a row for this database's.
    return PropertyComputerResultHandle::BeginInDatabase(
        *this, Make<property_id_result_iterator_interface>(GetVisibleComputerSets()),
        property_id_result_lookup_key{property, 0, fetchMode}, databaseID);
}

Context::PropertyComputerResultHandle Context::FindPropertyComputerResult(const RetrievedPropertyID& property,
                                                                          std::int32_t databaseID, ComputerID computer,
                                                                          std::uint32_t fetchMode) {
    return PropertyComputerResultHandle::FindInDatabase(
        *this, Make<property_id_result_iterator_interface>(GetVisibleComputerSets()),
        property_id_result_lookup_key{property, computer, fetchMode}, databaseID);
}

Context::PropertyResultHandle Context::BeginPropertyResults(const property_result_lookup_key& key) {
    return PropertyResultHandle::BeginOverAll(*this, Make<property_result_iterator_interface>(GetVisibleComputerSets()),
                                              key);
}

Context::PropertyResultHandle Context::FindPropertyResult(const property_result_lookup_key& key,
                                                          std::int32_t databaseID, ComputerID computer,
                                                          std::uint32_t fetchMode) {
    // The copy leaves the caller's key as it is. The computer and fetch mode given as arguments
    // win over those in the key, and its other fields are kept: a key with computer 0 and an
    // argument of 42 is sought with computer 42.
    property_result_lookup_key sought = key;
    sought.computer = computer;
    sought.fetchMode = fetchMode;
    return PropertyResultHandle::FindInDatabase(
        *this, Make<property_result_iterator_interface>(GetVisibleComputerSets()), std::move(sought), databaseID);
}

// ---- End handles ----

Context::PatchelHandle Context::EndByPatchelID() { return PatchelHandle(); }
// The end handles are default-constructed, without a context or a cursor, so getting one touches
// no session. Each has the type of one walk. The loops in PageComputations.cpp ask AtEnd() and
// need none of them.
Context::PatchelResultHandle Context::EndByPatchelComputerKey() { return PatchelResultHandle(); }
Context::ComputerHandle Context::EndByNumericID() { return ComputerHandle(); }
Context::ActionResultHandle Context::EndByComputerActionKey() { return ActionResultHandle(); }
Context::UserHandle Context::EndByStringKey() { return UserHandle(); }
Context::WebReportHandle Context::EndByWebReportID() { return WebReportHandle(); }
Context::PropertyComputerResultHandle Context::EndByPropertyComputerKey() { return PropertyComputerResultHandle(); }
Context::PropertyResultHandle Context::EndByPropertyResultKey() { return PropertyResultHandle(); }
Context::PropertyHandle Context::EndByPropertyKey() { return PropertyHandle(); }
Context::PatchelHistoryHandle Context::EndByHistoryKey() { return PatchelHistoryHandle(); }
Context::CustomSiteHandle Context::EndByCustomSiteKey() { return CustomSiteHandle(); }

// ---- Look-ups ----

std::string Context::GetPatchelName(const VNTPatchelID& id) {
    // The snapshot keeps the read hold on the sessions, so it has to outlive every reference taken
    // from a store below; the name leaves as a string of its own.
    SessionsSnapshot snapshot;
    if (!GetSessions(snapshot) || snapshot.sessions == nullptr) return std::string();
    // The first session in the map's order whose store has the Patchel gives the name; later ones
    // are not asked, even if theirs differs.
    for (const auto& [number, session] : *snapshot.sessions) {
        const PatchelStore& patchels = session->GetPatchelStore();
        if (patchels.HasPatchel(id)) return patchels.GetPatchel(id).GetName();
    }
    return std::string();
}

// Shares ComputerNameInSession with ComputerLookups, so a single look-up and a page of rows give
// the same name. A missing session gives an empty string, like a computer without a name value.
std::string Context::GetComputerName(std::int32_t databaseID, ComputerID computer) {
    SessionsSnapshot snapshot;
    if (!GetSessions(snapshot) || snapshot.sessions == nullptr) return std::string();
    const auto session = snapshot.sessions->find(databaseID);
    if (session == snapshot.sessions->end()) return std::string();
    return ComputerNameInSession(session->second->GetRetrievedPropertyResultStore(), computer);
}

std::string Context::GetActionName(std::int32_t databaseID, ActionID action) {
    SessionsSnapshot snapshot;
    if (!GetSessions(snapshot) || snapshot.sessions == nullptr) return std::string();
    const auto session = snapshot.sessions->find(databaseID);
    if (session == snapshot.sessions->end()) return std::string();
    const ActionStore& actions = session->second->GetActionStore();
    return actions.HasAction(action) ? actions.GetAction(action).GetDisplayName() : std::string();
}

// On each early return both strings stay as the caller passed them, so a caller that reuses them
// from row to row has to clear them first.
void Context::GetActionNameAndIssuer(std::int32_t databaseID, ActionID action, std::string& name, std::string& issuer) {
    SessionsSnapshot snapshot;
    if (!GetSessions(snapshot) || snapshot.sessions == nullptr) return;
    const auto session = snapshot.sessions->find(databaseID);
    if (session == snapshot.sessions->end()) return;
    const ActionStore& actions = session->second->GetActionStore();
    if (!actions.HasAction(action)) return;
    name = actions.GetAction(action).GetDisplayName();
    issuer = actions.GetAction(action).GetSMIMEFields().GetIssuer();
}

// A missing session throws the same exception type as an unknown property would suggest, so the
// caller has no empty result to test for in that case. The bins leave by shared pointer, as the
// snapshot ends with the function.
std::shared_ptr<const std::vector<TimedStatisticalBin>> Context::GetStatisticalBins(
    std::int32_t databaseID, const RetrievedPropertyID& property) {
    SessionsSnapshot snapshot;
    if (!GetSessions(snapshot) || snapshot.sessions == nullptr) throw NoSuchRetrievedPropertyID();
    const auto session = snapshot.sessions->find(databaseID);
    if (session == snapshot.sessions->end()) throw NoSuchRetrievedPropertyID();
    return session->second->GetStatisticalBinStore().GetBins(property);
}

// A custom site's Patchel shows the custom site's name; any other the
// display name of its site.
std::string Context::GetPatchelSiteDisplayName(const VNTPatchelID& id) {
    {
        // The handle lives only in this block and is gone before GetSiteDisplayName runs. A
        // Patchel that is not found falls through to its site's name, which needs only id.Site.
        const PatchelHandle found = FindPatchel(id);
        if (!found.AtEnd() && found->GetSMIMEFields().IsCustomSite())
            return found->GetSMIMEFields().GetCustomSiteName().GetDisplayName();
    }
    return GetSiteDisplayName(id.Site);
}

std::string Context::GetWebReportURL(const WebReportID& id, const std::string& host) {
    const WebReportsConfiguration& configuration = WebReportsConfiguration::Instance();
    const std::string base = configuration.GetHostURLAsReached(host);
    // A site's report names the site's files, which the page "PatchelFile"
    // serves under its folder of the site's files ("PatchelFiles", the site,
    // "reports", the number) with the report page's rights.
    if (id.Site && id.DatabaseID)
        return base + "/PatchelFiles/" + JoinObjectIdentifier(GetSiteDisplayName(*id.Site), "reports") + "/" +
               std::to_string(id.ObjectID) + "/";
    // Reached when the id lacks a site or a database; the form above needs both, and *id.Site is
    // read only there. Only the last part of the configured folder's path goes into the address: a
    // leaf name of Reports and report 12 give the base followed by /Reports/12/.
    return base + "/" + configuration.GetReportFilesPath().GetLeafName() + "/" + std::to_string(id.ObjectID) + "/";
}

// Appends the eight codes 3 to 10, both ends included, and does not clear: a vector that already
// holds two codes comes back with ten.
void Context::GetDefaultPatchelFieldCodes(std::vector<std::int32_t>& codes) {
    for (std::int32_t code = 3; code <= 10; ++code) codes.push_back(code);
}
