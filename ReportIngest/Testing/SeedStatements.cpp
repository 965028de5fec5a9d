#include "ReportIngest/Testing/SeedStatements.h"

namespace {

// A text literal for the fixed names of the seed (doubling any quote).
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') quoted += '\'';
        quoted += c;
    }
    return quoted + "'";
}

std::string FieldsExpression(const std::string& name, const std::string& value) {
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Object><Fields><Name>" + name +
                            "</Name><Number>0</Number><Contents>" + value + "</Contents></Fields></Object>";
    return "convert_to(" + Quoted(xml) + ", 'UTF8')";
}

}  // namespace

std::vector<std::string> FillSeedStatements(const ReportGeneratorOptions& generator, const FillSeedOptions& seed) {
    std::vector<std::string> statements;
    auto addSite = [&](int siteID, const std::string& name, const std::string& url) {
        statements.push_back(
            "insert into SITENAMEMAP (SiteID, SiteURL, Sitename, UndecoratedSitename, Masthead, SubscribeSMIME, "
            "UnsubscribeSMIME, ModificationTime, OldSiteID, IsDeleted, ManyVersion) values (" +
            std::to_string(siteID) + ", " + Quoted(url) + ", " + Quoted(name) + ", " +
            Quoted(name.substr(0, name.find("__"))) + ", '', '', '', localtimestamp, " + std::to_string(siteID) +
            ", 0, decode('00000001', 'hex'))");
    };
    auto addObject = [&](std::uint32_t id, const std::string& name, int contentType, const std::string& fields) {
        statements.push_back(
            "insert into LOCAL_OBJECT_DEFS (ID, IsPatchel, Version, ParentID, CreationTime, UserName, "
            "ContentType, Name, Fields) values (" +
            std::to_string(id) + ", 0, decode('00000001', 'hex'), 0, timestamp '2026-03-04 05:06:07', 'admin', " +
            std::to_string(contentType) + ", " + Quoted(name) + ", " + fields + ")");
        statements.push_back(
            "insert into VERSIONS (Sitename, ID, IsPatchel, LatestVersion, FirstVersion) values ('ActionSite', " +
            std::to_string(id) + ", 0, decode('00000001', 'hex'), decode('00000001', 'hex'))");
    };
    statements.push_back(
        "insert into REPLICATION_SERVERS (ServerID, DNS, URL, IntervalSeconds, IsDeleted) "
        "values (0, 'localhost', " +
        Quoted(seed.ServerURL) + ", 60, 0)");
    addSite(seed.ActionSiteID, "ActionSite", generator.ActionSiteURL);
    const GeneratedSite& external = generator.Sites.front();
    addSite(seed.ExternalSiteID, external.Name + "__" + std::to_string(external.Version), external.URL);
    addObject(0, "Action site", 0, "NULL");
    addObject(kGeneratedComputerNameRow, "Computer Name", 5, FieldsExpression("IsReserved", "Yes"));
    addObject(kGeneratedAdministratorsRow, "Client Administrators", 5, FieldsExpression("IsReserved", "Yes"));
    addObject(kGeneratedRelayRow, "VNT Relay Service Installed", 5, FieldsExpression("IsReserved", "Yes"));
    statements.push_back(
        "insert into USERINFO (Username, UserCreationTime, LastLoginTime, UserID, UnmanagedAssetPrivilege, "
        "IsMaster, IsDeleted) values ('admin', localtimestamp, localtimestamp, " +
        std::to_string(seed.AdministratorUserID) + ", 0, 1, 0)");
    return statements;
}
