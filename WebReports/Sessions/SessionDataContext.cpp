#include "WebReports/Sessions/SessionDataContext.h"

#include "WebReports/Sessions/FilterVisibility.h"
#include "WebReports/Sessions/SessionGlobalState.h"

SessionDataContext::SessionDataContext(SessionGlobalState& globalState, WebReportsODBCDatabase* reportingDatabase)
    : WebReportsDataContext(globalState, reportingDatabase), sessions_(globalState) {}

std::string SessionDataContext::GetSiteDisplayName(std::int32_t siteID) {
    SessionsSnapshot snapshot;
    if (!sessions_.GetSessions(snapshot) || snapshot.sessions == nullptr) return std::string();
    for (const auto& [number, session] : *snapshot.sessions) {
        if (!session->GetSiteStore().HasSite(siteID)) continue;
        const SessionFilterScope scope{*session, number, GetDatabaseName(number), {}};
        return SiteDisplayNameInSession(scope, siteID);
    }
    return std::string();
}

std::optional<std::int32_t> SessionDataContext::FindSiteByDisplayName(std::string_view name) {
    SessionsSnapshot snapshot;
    if (!sessions_.GetSessions(snapshot) || snapshot.sessions == nullptr) return std::nullopt;
    for (const auto& [number, session] : *snapshot.sessions) {
        const SessionFilterScope scope{*session, number, GetDatabaseName(number), {}};
        for (const auto& [site, record] : session->GetSiteStore().GetSiteMap())
            if (SiteDisplayNameInSession(scope, site) == name) return site;
    }
    return std::nullopt;
}

FileLocation SessionDataContext::GetSiteFolder(std::int32_t databaseID, std::int32_t siteID) {
    SessionsSnapshot snapshot;
    if (!sessions_.GetSessions(snapshot) || snapshot.sessions == nullptr) return FileLocation();
    const auto session = snapshot.sessions->find(databaseID);
    if (session == snapshot.sessions->end() || !session->second->GetSiteStore().HasSite(siteID)) return FileLocation();
    return session->second->GetSiteFolder(siteID);
}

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
