#include "ReportIngest/Testing/SeedStatements.h"

#include <utility>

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

std::string Field(const std::string& name, const std::string& value) {
    return "<Fields><Name>" + name + "</Name><Number>0</Number><Contents>" + value + "</Contents></Fields>";
}

// An object's fields as the console writes them: each field, then the field
// count (itself included), which the session cache file checks.
using FieldList = std::vector<std::pair<std::string, std::string>>;

std::string FieldsXML(const FieldList& fields) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Object>";
    for (const auto& [name, value] : fields) xml += Field(name, value);
    return xml + Field("__FieldCount", std::to_string(fields.size() + 1)) + "</Object>";
}

std::string FieldsExpression(const FieldList& fields) {
    return "convert_to(" + Quoted(FieldsXML(fields)) + ", 'UTF8')";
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
    addObject(0, "Action site", 0, FieldsExpression({}));
    addObject(kGeneratedComputerNameRow, "Computer Name", 5, FieldsExpression({{"IsReserved", "Yes"}}));
    addObject(kGeneratedAdministratorsRow, "Client Administrators", 5, FieldsExpression({{"IsReserved", "Yes"}}));
    addObject(kGeneratedRelayRow, "VNT Relay Service Installed", 5, FieldsExpression({{"IsReserved", "Yes"}}));
    if (seed.DefinePatchels && generator.PatchelsPerSite > 0) {
        const std::string sitename = Quoted(external.Name + "__" + std::to_string(external.Version));
        const std::string last = std::to_string(generator.PatchelsPerSite);
        statements.push_back(
            "insert into EXTERNAL_OBJECT_DEFS (Sitename, ID, IsPatchel, Version, ParentID, CreationTime, UserName, "
            "ContentType, Name, Fields) select " +
            sitename +
            ", g, 1, decode('00000001', 'hex'), 0, timestamp '2026-03-04 05:06:07', 'loader', 0, 'Patchel ' || g, "
            "convert_to(replace(" +
            Quoted(FieldsXML({{"Title", "Patchel #"}, {"Relevance", "true"}})) +
            ", '#', g::text), 'UTF8') from generate_series(1, " + last + ") g");
        statements.push_back(
            "insert into VERSIONS (Sitename, ID, IsPatchel, LatestVersion, FirstVersion) select " + sitename +
            ", g, 1, decode('00000001', 'hex'), decode('00000001', 'hex') from generate_series(1, " + last + ") g");
    }
    statements.push_back(
        "insert into USERINFO (Username, UserCreationTime, LastLoginTime, UserID, UnmanagedAssetPrivilege, "
        "IsMaster, IsDeleted) values ('admin', localtimestamp, localtimestamp, " +
        std::to_string(seed.AdministratorUserID) + ", 0, 1, 0)");
    return statements;
}
