#pragma once
// The fixture of the fill service's database tests: a server database of its
// own (schema written, version set) seeded with what a fill pass needs and
// what the report generator's messages name: this server's URL, the action
// site and one external site, the master action site's creation time, the
// three reserved analyses and one operator.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ReportIngest/Queries/IngestQueriesTestSupport.h"
#include "ReportIngest/Testing/ReportGenerator.h"

inline constexpr int kFillTestActionSiteID = 1;
inline constexpr int kFillTestExternalSiteID = 2;
inline constexpr int kFillTestAdministratorUserID = 7;


// Writes the seed rows through the given statement runner.
inline void SeedFillDatabase(const std::function<void(const std::string&)>& execute) {
    const ReportGeneratorOptions defaults;
    auto fields = [](const std::string& name, const std::string& value) {
        const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Object><Fields><Name>" + name +
                                "</Name><Number>0</Number><Contents>" + value + "</Contents></Fields></Object>";
        return "convert_to('" + xml + "', 'UTF8')";
    };
    auto addSite = [&](int siteID, const std::string& name, const std::string& url) {
        execute("insert into SITENAMEMAP (SiteID, SiteURL, Sitename, UndecoratedSitename, Masthead, SubscribeSMIME, "
                "UnsubscribeSMIME, ModificationTime, OldSiteID, IsDeleted, ManyVersion) values (" +
                std::to_string(siteID) + ", '" + url + "', '" + name + "', '" + name.substr(0, name.find("__")) +
                "', '', '', '', localtimestamp, " + std::to_string(siteID) + ", 0, decode('00000001', 'hex'))");
    };
    auto addObject = [&](int id, const std::string& name, int contentType, const std::string& fieldsExpression) {
        execute("insert into LOCAL_OBJECT_DEFS (ID, IsPatchel, Version, ParentID, CreationTime, UserName, "
                "ContentType, Name, Fields) values (" +
                std::to_string(id) + ", 0, decode('00000001', 'hex'), 0, timestamp '2026-03-04 05:06:07', 'admin', " +
                std::to_string(contentType) + ", '" + name + "', " + fieldsExpression + ")");
        execute("insert into VERSIONS (Sitename, ID, IsPatchel, LatestVersion, FirstVersion) values ('ActionSite', " +
                std::to_string(id) + ", 0, decode('00000001', 'hex'), decode('00000001', 'hex'))");
    };
    execute("insert into REPLICATION_SERVERS (ServerID, DNS, URL, IntervalSeconds, IsDeleted) "
            "values (0, 'localhost', 'http://127.0.0.1:1', 60, 0)");
    addSite(kFillTestActionSiteID, "ActionSite", defaults.ActionSiteURL);
    addSite(kFillTestExternalSiteID, defaults.Sites.front().Name + "__12", defaults.Sites.front().URL);
    addObject(0, "Action site", 0, "NULL");
    addObject(kGeneratedComputerNameRow, "Computer Name", 5, fields("IsReserved", "Yes"));
    addObject(kGeneratedAdministratorsRow, "Client Administrators", 5, fields("IsReserved", "Yes"));
    addObject(kGeneratedRelayRow, "VNT Relay Service Installed", 5, fields("IsReserved", "Yes"));
    execute("insert into USERINFO (Username, UserCreationTime, LastLoginTime, UserID, UnmanagedAssetPrivilege, "
            "IsMaster, IsDeleted) values ('admin', localtimestamp, localtimestamp, " +
            std::to_string(kFillTestAdministratorUserID) + ", 0, 1, 0)");
}

class FillTestDatabase : public IngestDatabaseTest {
protected:
    static constexpr int kActionSiteID = kFillTestActionSiteID;
    static constexpr int kExternalSiteID = kFillTestExternalSiteID;
    static constexpr int kAdministratorUserID = kFillTestAdministratorUserID;

    void SetUp() override {
        IngestDatabaseTest::SetUp();
        if (HasFatalFailure()) return;
        SeedFillDatabase([this](const std::string& sql) { Execute(sql); });
    }

    // A number from a one-value query.
    long long Count(const std::string& sql) { return std::stoll(QueryText(sql)); }
};
