/*
 * Answers site and property look-ups from the live sessions that the global state holds. The site
 * look-ups each take a SessionsSnapshot first, whose read hold keeps the session map still until
 * the method returns. A missing snapshot or an unknown database gives an empty result rather than
 * an error. Display names and site IDs convert both ways here, with the action site as the special
 * case, since its shown name carries its database's name. The look-ups by name within one database
 * share SiteOfName.
 */
#include "WebReports/Data/Sessions/SessionDataContext.h"

#include "WebReports/Data/Sessions/FilterVisibility.h"
#include "WebReports/Data/Sessions/SessionGlobalState.h"

// The same global state goes to the base class and is kept by reference here, so it must outlive
// the context.
SessionDataContext::SessionDataContext(SessionGlobalState& globalState, WebReportsODBCDatabase* reportingDatabase)
    : WebReportsDataContext(globalState, reportingDatabase), sessions_(globalState) {}

std::int32_t ActionSiteIDOfSession(WebReportsSession& session) {
    const VNTSiteStore& sites = session.GetSiteStore();
    for (const auto& [site, record] : sites.GetSiteMap())
        if (record.IsActionSite()) return site;
    const SiteIndex& names = session.GetSiteIndex();
    if (names.HasSiteName("ActionSite")) return names.GetSiteIDByName("ActionSite");
    return static_cast<std::int32_t>(sites.GetActionSiteID());
}

std::string SessionDataContext::GetSiteDisplayName(std::int32_t siteID) {
    // The snapshot points at the global state's own map, not a copy, so it must stay in scope as
    // long as a session or a name from it is used.
    SessionsSnapshot snapshot;
    if (!sessions_.GetSessions(snapshot) || snapshot.sessions == nullptr) return std::string();
    for (const auto& [number, session] : *snapshot.sessions) {
        const SiteIndex& names = session->GetSiteIndex();
        if (!names.HasSiteID(siteID)) continue;
        const std::string& name = names.GetSiteName(siteID);
        // Both branches return a copy, so the text stays valid once the hold ends. In database
        // "Main" the action site reads "ActionSite (Main)".
        return name == "ActionSite" ? name + " (" + GetDatabaseName(number) + ")" : name;
    }
    return std::string();
}

std::optional<std::int32_t> SessionDataContext::FindSiteByDisplayName(std::string_view name) {
    // "ActionSite (<database>)": the database's action site, the name taken
    // up to the text's last character (its closing parenthesis).
    const std::size_t actionSite = name.find("ActionSite (");
    if (name.size() >= 10 && actionSite != std::string_view::npos) {
        const std::size_t start = actionSite + 12;
        // For "ActionSite (Main)", 17 characters long, start is 12 and the length 17 - 1 - 12 = 4,
        // which gives "Main". A text that ends at the opening parenthesis gives an empty name.
        const std::string_view database =
            start < name.size() ? name.substr(start, name.size() - 1 - start) : std::string_view();
        SessionsSnapshot snapshot;
        if (!sessions_.GetSessions(snapshot) || snapshot.sessions == nullptr) return std::nullopt;
        const auto session = snapshot.sessions->find(GetDatabaseID(database));
        if (session == snapshot.sessions->end()) return std::nullopt;
        return ActionSiteIDOfSession(*session->second);
    }
    SessionsSnapshot snapshot;
    if (!sessions_.GetSessions(snapshot) || snapshot.sessions == nullptr) return std::nullopt;
    const std::string text(name);
    for (const auto& [number, session] : *snapshot.sessions) {
        const SiteIndex& names = session->GetSiteIndex();
        // The ID alone does not tell the caller which database matched.
        if (names.HasSiteName(text)) return names.GetSiteIDByName(text);
    }
    return std::nullopt;
}

FileLocation SessionDataContext::GetSiteFolder(std::int32_t databaseID, std::int32_t siteID) {
    SessionsSnapshot snapshot;
    if (!sessions_.GetSessions(snapshot) || snapshot.sessions == nullptr) return FileLocation();
    const auto session = snapshot.sessions->find(databaseID);
    // The site is checked before its folder is asked for, so an unknown ID gives an empty
    // location.
    if (session == snapshot.sessions->end() || !session->second->GetSiteStore().HasSite(siteID)) return FileLocation();
    return session->second->GetSiteFolder(siteID);
}

// Stricter than ActionSiteIDOfSession: without a verified action-site record it throws NoSuchSite
// instead of falling back to the name table. The callers here do not catch it, so theirs must
// expect it.
SiteID SessionDataContext::SiteOfName(WebReportsSession& session, std::int32_t databaseID, std::string_view name) {
    const VNTSiteStore& sites = session.GetSiteStore();
    if (!IsActionSiteDisplayName(databaseID, name)) return sites.FindSiteIDByName(std::string(name));
    for (const auto& [site, record] : sites.GetSiteMap())
        if (record.IsActionSite()) return site;
    throw NoSuchSite();
}

FileLocation SessionDataContext::GetSiteFolderByName(std::int32_t databaseID, std::string_view name) {
    SessionsSnapshot snapshot;
    if (!sessions_.GetSessions(snapshot) || snapshot.sessions == nullptr) return FileLocation();
    const auto session = snapshot.sessions->find(databaseID);
    if (session == snapshot.sessions->end()) return FileLocation();
    return session->second->GetSiteFolder(SiteOfName(*session->second, databaseID, name));
}

std::string SessionDataContext::GetSiteURLByName(std::int32_t databaseID, std::string_view name) {
    SessionsSnapshot snapshot;
    if (!sessions_.GetSessions(snapshot) || snapshot.sessions == nullptr) return std::string();
    const auto session = snapshot.sessions->find(databaseID);
    if (session == snapshot.sessions->end()) return std::string();
    return session->second->GetSiteURLPath(SiteOfName(*session->second, databaseID, name));
}

bool SessionDataContext::GetRetrievedProperty(std::int32_t databaseID, const RetrievedPropertyID& property,
                                              RetrievedProperty& out) {
    // The property is copied out under the sessions lock; when the database or property is
    // unknown, the result is false and out stays unchanged.
    return sessions_.CopyRetrievedProperty(databaseID, property, out);
}
