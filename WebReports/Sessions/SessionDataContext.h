#pragma once
// The data context of a server with database sessions: the site look-ups
// answered from the sessions' site stores.

#include "WebReports/Context/WebReportsDataContext.h"

class SessionGlobalState;

class SessionDataContext : public WebReportsDataContext {
public:
    SessionDataContext(SessionGlobalState& globalState, WebReportsODBCDatabase* reportingDatabase);

    // The site's name in the lowest database whose site store holds it; an
    // action site's is "ActionSite (<database>)"; "" when no session has it.
    std::string GetSiteDisplayName(std::int32_t siteID) override;
    // The site of the first session (in database order) that has a site of
    // that display name.
    std::optional<std::int32_t> FindSiteByDisplayName(std::string_view name) override;
    // <data folder>/Sites/<site name> of the database's session; empty when
    // the database or the site is unknown.
    FileLocation GetSiteFolder(std::int32_t databaseID, std::int32_t siteID) override;
    FileLocation GetSiteFolderByName(std::int32_t databaseID, std::string_view name) override;
    std::string GetSiteURLByName(std::int32_t databaseID, std::string_view name) override;

private:
    // The site of a display name in one session: the action site's display
    // name gives the action site, any other the site of that plain name.
    SiteID SiteOfName(WebReportsSession& session, std::int32_t databaseID, std::string_view name);

    SessionGlobalState& sessions_;
};
