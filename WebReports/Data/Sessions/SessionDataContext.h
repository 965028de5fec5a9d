#pragma once
// The data context of a server with database sessions: the site look-ups
// answered from the sessions' site stores.

#include "WebReports/Data/Context/WebReportsDataContext.h"

class SessionGlobalState;
class WebReportsSession;

// The ID of a session's action site: the site its site store keeps under
// the action site's name, else the site of that name in its site-name table
// (one whose masthead has not been verified yet), else the ID its masthead
// gives.
std::int32_t ActionSiteIDOfSession(WebReportsSession& session);

class SessionDataContext : public WebReportsDataContext {
public:
    SessionDataContext(SessionGlobalState& globalState, WebReportsODBCDatabase* reportingDatabase);

    // The site's name in the lowest database whose site-name table holds it;
    // the site named exactly "ActionSite" is shown "ActionSite (<database>)";
    // "" when no session has it.
    std::string GetSiteDisplayName(std::int32_t siteID) override;
    // A text that holds "ActionSite (" gives the action site of the database
    // named between it and the text's last character; any other the site of
    // exactly that name in the first session (in database order) whose
    // site-name table has it.
    std::optional<std::int32_t> FindSiteByDisplayName(std::string_view name) override;
    // <data folder>/Sites/<site name> of the database's session; empty when
    // the database or the site is unknown.
    FileLocation GetSiteFolder(std::int32_t databaseID, std::int32_t siteID) override;
    FileLocation GetSiteFolderByName(std::int32_t databaseID, std::string_view name) override;
    std::string GetSiteURLByName(std::int32_t databaseID, std::string_view name) override;
    bool GetRetrievedProperty(std::int32_t databaseID, const RetrievedPropertyID& property,
                              RetrievedProperty& out) override;

private:
    // The site of a display name in one session: the action site's display
    // name gives the action site, any other the site of that plain name.
    SiteID SiteOfName(WebReportsSession& session, std::int32_t databaseID, std::string_view name);

    SessionGlobalState& sessions_;
};
