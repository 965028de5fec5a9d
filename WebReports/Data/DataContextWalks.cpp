// The data context's store walks and its look-ups over the sessions.

#include "Store/Property/ReservedProperties.h"
#include "WebReports/Data/StoreCursors.h"
#include "WebReports/Sessions/WebReportsSession.h"

using Context = WebReportsDataContext;

namespace {

// Takes its arguments by lvalue reference and passes them on as lvalues, so the visible sets reach
// a cursor's constructor without a copy made on the way. A non-const temporary does not bind to
// these parameters.
template <typename Cursor, typename... Arguments>
std::shared_ptr<Cursor> Make(Arguments&... arguments) {
    return std::make_shared<Cursor>(arguments...);
}

}  // namespace

// ---- Patchels ----

Context::PatchelHandle Context::BeginPatchels() {
    // The start key is {-1, -1}, where the walks keyed by a plain number start from 0.
    return PatchelHandle::BeginOverAll(*this, Make<patchel_iterator_interface>(GetVisiblePatchelSets()),
                                       VNTPatchelID{-1, -1});
}

// Takes no database id, so the look-up runs over all databases; FindPatchelInDatabase is the
// variant for a caller that knows which one it wants. A miss shows as a handle for which AtEnd()
// holds, which is what IsPatchelVisible tests.
Context::PatchelHandle Context::FindPatchel(const VNTPatchelID& id) {
    return PatchelHandle::FindOverAll(*this, Make<patchel_iterator_interface>(GetVisiblePatchelSets()), id);
}

Context::PatchelHandle Context::FindPatchelInDatabase(const VNTPatchelID& id, std::int32_t databaseID) {
    return PatchelHandle::FindInDatabase(*this, Make<patchel_iterator_interface>(GetVisiblePatchelSets()), id,
                                         databaseID);
}

// Results are keyed by patchel and computer together. Computer 0 fills the second half of the
// start key, the place where FindPatchelResults puts the computer it wants. The cursor gets the
// visible computer sets, not the patchel sets.
Context::PatchelResultHandle Context::BeginPatchelResults(const VNTPatchelID& id) {
    return PatchelResultHandle::BeginOverAll(*this, Make<patchel_result_iterator_interface>(GetVisibleComputerSets()),
                                             PatchelComputerKey{id, 0});
}

Context::PatchelResultHandle Context::FindPatchelResults(const VNTPatchelID& id, std::int32_t databaseID,
                                                         ComputerID computer) {
    // Both halves of the key are given and the database is fixed, so this asks for one computer's
    // result rather than for the start of a walk.
    return PatchelResultHandle::FindInDatabase(*this, Make<patchel_result_iterator_interface>(GetVisibleComputerSets()),
                                               PatchelComputerKey{id, computer}, databaseID);
}

// ---- Computers ----

Context::ComputerHandle Context::BeginComputers() {
    return ComputerHandle::BeginOverAll(*this, Make<computer_iterator_interface>(GetVisibleComputerSets()), 0);
}

Context::ComputerHandle Context::FindComputerInDatabase(ComputerID computer, std::int32_t databaseID) {
    return ComputerHandle::FindInDatabase(*this, Make<computer_iterator_interface>(GetVisibleComputerSets()), computer,
                                          databaseID);
}

// ---- Actions ----

Context::ActionHandle Context::BeginActions() {
    // Actions are walked with the visible patchel sets, as patchels are; their results further
    // down use the computer sets instead.
    return ActionHandle::BeginOverAll(*this, Make<action_iterator_interface>(GetVisiblePatchelSets()), 0);
}

Context::ActionHandle Context::FindTopLevelActionInDatabase(std::int32_t databaseID, ActionID action) {
    return ActionHandle::FindInDatabase(*this, Make<action_iterator_interface>(GetVisiblePatchelSets()), action,
                                        databaseID);
}

// Differs from BeginActions only in the cursor and handle types; the sets and the start key 0 are
// the same. FindActionInDatabase and FindTopLevelActionInDatabase differ in the same way, so pick
// the one that matches the walk in use.
Context::AllActionHandle Context::BeginAllActions() {
    return AllActionHandle::BeginOverAll(*this, Make<all_action_iterator_interface>(GetVisiblePatchelSets()), 0);
}

Context::AllActionHandle Context::FindActionInDatabase(std::int32_t databaseID, ActionID action) {
    return AllActionHandle::FindInDatabase(*this, Make<all_action_iterator_interface>(GetVisiblePatchelSets()), action,
                                           databaseID);
}

Context::ActionResultHandle Context::BeginActionResults(std::int32_t databaseID, ActionID action) {
    // The key holds the computer first and the action second, the reverse of PatchelComputerKey,
    // where the computer comes last. Computer 0 marks the start for this action, and the walk is
    // tied to one database.
    return ActionResultHandle::BeginInDatabase(*this, Make<action_result_iterator_interface>(GetVisibleComputerSets()),
                                               ComputerActionKey{0, action}, databaseID);
}

Context::ActionResultHandle Context::FindActionResult(std::int32_t databaseID, ActionID action, ComputerID computer) {
    // The parameters come as action, computer but the key is built as computer, action: action 57
    // on computer 1001 gives {1001, 57}. Keep the swap when changing either side.
    return ActionResultHandle::FindInDatabase(*this, Make<action_result_iterator_interface>(GetVisibleComputerSets()),
                                              ComputerActionKey{computer, action}, databaseID);
}

// ---- Operators and web reports ----

Context::UserHandle Context::BeginUsers() {
    // The cursor is built without arguments: no visible sets are handed to it, unlike the walks
    // over patchels, computers and actions.
    return UserHandle::BeginOverAll(*this, std::make_shared<user_iterator_interface>(), std::string());
}

Context::UserHandle Context::FindUser(std::int32_t databaseID, const std::string& userName) {
    return UserHandle::FindInDatabase(*this, std::make_shared<user_iterator_interface>(), userName, databaseID);
}

Context::WebReportHandle Context::BeginWebReports() {
    return WebReportHandle::BeginOverAll(*this, std::make_shared<web_report_iterator_interface>(), WebReportID());
}

Context::WebReportHandle Context::FindWebReport(const WebReportID& id) {
    // A web report is sought by its id alone, over all databases, while FindUser needs the
    // database as well as the name.
    return WebReportHandle::FindOverAll(*this, std::make_shared<web_report_iterator_interface>(), id);
}

// ---- Report times and wizards ----

Context::ComputerReportTimeHandle Context::FindComputerReportTime(std::int32_t databaseID, ComputerID computer) {
    return ComputerReportTimeHandle::FindInDatabase(
        *this, Make<computer_report_time_iterator_interface>(GetVisibleComputerSets()), computer, databaseID);
}

Context::WizardHandle Context::BeginWizards() {
    return WizardHandle::BeginOverAll(*this, std::make_shared<wizard_iterator_interface>(), WizardID());
}

// A default-constructed handle serves as the end. It needs neither a cursor nor this context's
// sessions, so making one costs no store access.
Context::WizardHandle Context::EndByWizardID() { return WizardHandle(); }

// ---- Results of one property ----

Context::PropertyComputerResultHandle Context::BeginPropertyComputerResults(const RetrievedPropertyID& property,
                                                                            std::int32_t databaseID) {
    // The walk fixes its load flags to LoadProperty and starts at computer 0 of the property.
    // FindPropertyComputerResult leaves the flags to its caller.
    return PropertyComputerResultHandle::BeginInDatabase(
        *this, Make<property_id_result_iterator_interface>(GetVisibleComputerSets()),
        property_id_result_lookup_key{property, 0, ResultLoadFlags::LoadProperty}, databaseID);
}

Context::PropertyComputerResultHandle Context::FindPropertyComputerResult(const RetrievedPropertyID& property,
                                                                          std::int32_t databaseID, ComputerID computer,
                                                                          std::uint32_t fetchMode) {
    return PropertyComputerResultHandle::FindInDatabase(
        *this, Make<property_id_result_iterator_interface>(GetVisibleComputerSets()),
        property_id_result_lookup_key{property, computer, fetchMode}, databaseID);
}

// ---- End handles ----

Context::PatchelHandle Context::EndByPatchelID() { return PatchelHandle(); }
Context::PatchelResultHandle Context::EndByPatchelComputerKey() { return PatchelResultHandle(); }
Context::ComputerHandle Context::EndByNumericID() { return ComputerHandle(); }
Context::ActionResultHandle Context::EndByComputerActionKey() { return ActionResultHandle(); }
Context::UserHandle Context::EndByStringKey() { return UserHandle(); }
Context::WebReportHandle Context::EndByWebReportID() { return WebReportHandle(); }
Context::PropertyComputerResultHandle Context::EndByPropertyComputerKey() { return PropertyComputerResultHandle(); }

// ---- Look-ups ----

std::string Context::GetPatchelName(const VNTPatchelID& id) {
    // The snapshot is a local that outlives the store references taken below, and the name is
    // returned by value, so the caller holds nothing that belongs to a session.
    SessionsSnapshot snapshot;
    if (!GetSessions(snapshot) || snapshot.sessions == nullptr) return std::string();
    // The id comes without a database, so the sessions are tried in the container's order and the
    // first store that has the patchel supplies the name. The stores are read directly, so the
    // visible sets play no part here.
    for (const auto& [number, session] : *snapshot.sessions) {
        const PatchelStore& patchels = session->GetPatchelStore();
        if (patchels.HasPatchel(id)) return patchels.GetPatchel(id).GetName();
    }
    return std::string();
}

std::string Context::GetComputerName(std::int32_t databaseID, ComputerID computer) {
    SessionsSnapshot snapshot;
    if (!GetSessions(snapshot) || snapshot.sessions == nullptr) return std::string();
    // find() is used rather than operator[], so an unknown database id gives an empty name and
    // adds no entry.
    const auto session = snapshot.sessions->find(databaseID);
    if (session == snapshot.sessions->end()) return std::string();
    try {
        // The name is not a field of the computer but the result of a reserved property, requested
        // with both LoadAtOnce and LoadProperty.
        const RetrievedPropertyResultPtr result =
            session->second->GetRetrievedPropertyResultStore().GetReservedPropertyResult(
                ReservedPropertyKey::ComputerName, computer,
                ResultLoadFlags::LoadAtOnce | ResultLoadFlags::LoadProperty);
        // The order matters: the pointer is tested before it is used, and the count before value 0
        // is read. A missing result, a failed one and one without values all give an empty name.
        if (!result || result->IsFailure() || result->GetValueCount() == 0) return std::string();
        return result->GetValue(0);
    } catch (const NoSuchRetrievedPropertyID&) {
        // An unknown property id yields this visible text instead of an empty name, which sets it
        // apart from a computer without a result. Other exceptions pass through to the caller.
        return "No name property!";
    }
}

std::string Context::GetActionName(std::int32_t databaseID, ActionID action) {
    SessionsSnapshot snapshot;
    if (!GetSessions(snapshot) || snapshot.sessions == nullptr) return std::string();
    const auto session = snapshot.sessions->find(databaseID);
    if (session == snapshot.sessions->end()) return std::string();
    const ActionStore& actions = session->second->GetActionStore();
    // HasAction guards GetAction, so an id the store does not have gives an empty name.
    return actions.HasAction(action) ? actions.GetAction(action).GetDisplayName() : std::string();
}

void Context::GetDefaultPatchelFieldCodes(std::vector<std::int32_t>& codes) {
    // Appends the eight codes 3 to 10 and does not clear the vector first: {1} becomes {1, 3, 4,
    // 5, 6, 7, 8, 9, 10}.
    for (std::int32_t code = 3; code <= 10; ++code) codes.push_back(code);
}

// Visibility is decided by the cursor behind FindPatchel, which is given the visible patchel sets;
// an unknown id and a hidden one both give false.
bool Context::IsPatchelVisible(const VNTPatchelID& id) { return !FindPatchel(id).AtEnd(); }
