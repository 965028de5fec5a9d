// The data context's look-ups that span the database sessions: sites by
// database and display name, and the site-name references of actions and
// activations translated into one database's identities.

#include "Sharewell/Base/TextCompare.h"
#include "Store/Action/ActionStore.h"
#include "Store/Analysis/AnalysisStore.h"
#include "Store/Patchel/VNTPatchel.h"
#include "Store/Site/VNTSiteStore.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Sessions/SessionDataContext.h"
#include "WebReports/Data/Sessions/WebReportsSession.h"

namespace {

// Stands for "no such Patchel here" in the translations below; the last of them also compares
// against it to decide whether to try the next session.
constexpr VNTPatchelID kNoPatchel{-1, -1};

// The session of a database, or null; the snapshot holds the sessions.
WebReportsSession* FindSession(WebReportsDataContext& context, SessionsSnapshot& snapshot, std::int32_t databaseID) {
    // The pointer handed back is good only while the caller's snapshot is in scope, so callers
    // declare the snapshot themselves and finish with the session before they return.
    if (!context.GetSessions(snapshot) || snapshot.sessions == nullptr) return nullptr;
    const auto found = snapshot.sessions->find(databaseID);
    return found == snapshot.sessions->end() ? nullptr : found->second.get();
}

}  // namespace

// A name that leads to no session raises NoSuchSiteID, whereas the translations below answer the
// same case with kNoPatchel.
std::int32_t WebReportsDataContext::GetActionSiteIDOfDatabase(std::string_view databaseName) {
    SessionsSnapshot snapshot;
    WebReportsSession* session = FindSession(*this, snapshot, GetDatabaseID(databaseName));
    if (session == nullptr) throw NoSuchSiteID();
    return ActionSiteIDOfSession(*session);
}

void WebReportsDataContext::ListSiteDisplayNames(std::set<std::string>& names) {
    SessionsSnapshot snapshot;
    if (!GetSessions(snapshot) || snapshot.sessions == nullptr) return;
    for (const auto& [databaseID, session] : *snapshot.sessions) {
        // An action site's name gets its database appended, so those of two databases stay apart:
        // "ActionSite" in "East" becomes "ActionSite (East)". Other sites of one name in several
        // databases collapse into one entry of the set.
        for (const auto& [site, record] : session->GetSiteStore().GetSiteMap())
            names.insert(record.IsActionSite() ? record.Name + " (" + GetDatabaseName(databaseID) + ")" : record.Name);
    }
}

std::string WebReportsDataContext::GetSiteRecordDisplayName(const VNTPatchel& patchel) {
    // A Patchel of a custom site carries its site name in its own fields, so its site ID is not
    // looked up.
    if (patchel.GetSMIMEFields().IsCustomSite()) return patchel.GetSMIMEFields().GetCustomSiteName().GetDisplayName();
    return GetSiteDisplayName(patchel.GetSiteID());
}

VNTSite WebReportsDataContext::GetSiteAcrossSessions(std::int32_t siteID) {
    SessionsSnapshot snapshot;
    if (GetSessions(snapshot) && snapshot.sessions != nullptr) {
        // The first session in database ID order that has the site decides. The record is returned
        // by value, so it stays usable after the snapshot is gone.
        for (const auto& [databaseID, session] : *snapshot.sessions)
            if (session->GetSiteStore().HasSite(siteID)) return session->GetSiteStore().GetSite(siteID);
    }
    throw NoSuchSite();
}

VNTPatchelID WebReportsDataContext::TranslateIDForDatabase(std::int32_t databaseID, const Action& action) {
    SessionsSnapshot snapshot;
    WebReportsSession* session = FindSession(*this, snapshot, databaseID);
    if (session == nullptr) return kNoPatchel;
    // The action is resolved against this session's sites, so the same action can give different
    // IDs for two databases.
    return action.GetPatchelID(session->GetActionStore().GetContext().sites);
}

VNTPatchelID WebReportsDataContext::TranslateReferenceForDatabase(std::int32_t databaseID,
                                                                  const AnalysisActivation& activation) {
    SessionsSnapshot snapshot;
    WebReportsSession* session = FindSession(*this, snapshot, databaseID);
    if (session == nullptr) return kNoPatchel;
    const auto [site, analysis] = activation.GetAnalysisID(session->GetSiteIndex());
    return VNTPatchelID{site, analysis};
}

VNTPatchelID WebReportsDataContext::TranslateIDInSessionsWithSite(std::int32_t siteID, const Action& action) {
    SessionsSnapshot snapshot;
    if (!GetSessions(snapshot) || snapshot.sessions == nullptr) return kNoPatchel;
    // A session without the site is skipped, and one that has it but cannot translate the action
    // does not end the search. With sessions 1, 2 and 3, where 1 lacks the site and 2 yields
    // kNoPatchel, the answer comes from 3.
    for (const auto& [databaseID, session] : *snapshot.sessions) {
        if (!session->GetSiteStore().HasSite(siteID)) continue;
        const VNTPatchelID translated = action.GetPatchelID(session->GetActionStore().GetContext().sites);
        if (!(translated == kNoPatchel)) return translated;
    }
    return kNoPatchel;
}
