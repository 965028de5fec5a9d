/*
 * Answers a computer's name and last report time through pointers into the session stores. The
 * constructor takes the snapshot of the sessions; GetName and FindReportTime first call Resolve,
 * which points results_, times_ and visible_ at the asked database, and then read through them. A
 * null pointer there means no answer.
 */
#include "WebReports/Data/StoreWalks/ComputerLookups.h"

#include "Store/Property/ReservedProperties.h"
#include "WebReports/Data/Sessions/WebReportsSession.h"

std::string ComputerNameInSession(RetrievedPropertyResultStore& results, ComputerID computer) {
    try {
        const RetrievedPropertyResultPtr result = results.GetReservedPropertyResult(
            ReservedPropertyKey::ComputerName, computer, ResultLoadFlags::LoadAtOnce | ResultLoadFlags::LoadProperty);
        if (!result || result->IsFailure() || result->GetValueCount() == 0) return std::string();
        return result->GetValue(0);
    } catch (const NoSuchRetrievedPropertyID&) {
        return "No name property!";
    }
}

// snapshot_ is declared before haveSessions_, so it is already constructed when GetSessions fills
// it here; swapping the two members in the class would break that.
ComputerLookups::ComputerLookups(WebReportsDataContext& context)
    : context_(context), haveSessions_(context.GetSessions(snapshot_) && snapshot_.sessions != nullptr) {}

void ComputerLookups::Resolve(std::int32_t databaseID) {
    if (resolved_ && databaseID == databaseID_) return;
    resolved_ = true;
    databaseID_ = databaseID;
    // Cleared ahead of the early returns, so a database without a session cannot answer from the
    // one resolved before.
    results_ = nullptr;
    times_ = nullptr;
    visible_ = nullptr;
    if (!haveSessions_) return;
    const auto session = snapshot_.sessions->find(databaseID);
    if (session == snapshot_.sessions->end()) return;
    // Set before the usability check, so names are given even where report times are not.
    results_ = &session->second->GetRetrievedPropertyResultStore();
    // The stores the report-time walk reads, as its handle checks them.
    StoreLoadFlags required{};
    required[StoreFlag::Computers] = true;
    if (!IsDatabaseUsableForIterator(context_, databaseID, required)) return;
    times_ = &session->second->GetComputerStore().GetReportTimes();
    const VisibleComputerSets& sets = context_.GetVisibleComputerSets();
    const auto set = sets.find(databaseID);
    if (set != sets.end()) visible_ = set->second.get();
}

std::string ComputerLookups::GetName(std::int32_t databaseID, ComputerID computer) {
    Resolve(databaseID);
    return results_ == nullptr ? std::string() : ComputerNameInSession(*results_, computer);
}

std::optional<Instant> ComputerLookups::FindReportTime(std::int32_t databaseID, ComputerID computer) {
    Resolve(databaseID);
    if (times_ == nullptr || visible_ == nullptr) return std::nullopt;
    const auto found = times_->find(computer);
    if (found == times_->end() || visible_->count(computer) == 0) return std::nullopt;
    return found->second;
}
