#include "ReportIngest/Queries/SiteContentLookups.h"

#include <gtest/gtest.h>

#include "Database/Interface/DatabaseVersion.h"
#include "ReportIngest/Queries/AnalysisTemplateProperties.h"
#include "ReportIngest/Queries/IngestQueriesTestSupport.h"
#include "ReportIngest/Queries/ObjectFields.h"
#include "ReportIngest/Queries/SiteContentLookupsInternal.h"

namespace {

using Fields = std::vector<std::tuple<std::string, int, std::string>>;

// Two properties: the first keeps statistics ("TRUE"), the second has no
// such header.
const char* const kTemplate =
    "Content-Type: multipart/related; boundary=\"PART\"\n"
    "\n"
    "--PART\n"
    "Content-Type: application/x-vantrel-zazadivi-property\n"
    "Subject: Free Space\n"
    "X-Property-ID: 3\n"
    "X-Keep-Statistics: TRUE\n"
    "\n"
    "free space of drive\n"
    "--PART\n"
    "Content-Type: application/x-vantrel-zazadivi-property\n"
    "Subject: Drive Name\n"
    "X-Property-ID: 4\n"
    "\n"
    "name of drive\n"
    "--PART--\n";

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

class SiteContentLookupsTest : public IngestDatabaseTest {
protected:
    void AddSite(int id, const std::string& url, const std::string& sitename, const std::string& undecorated,
                 int deleted = 0) {
        Execute(
            "insert into SITENAMEMAP (SiteID, SiteURL, Sitename, UndecoratedSitename, Masthead, SubscribeSMIME, "
            "UnsubscribeSMIME, ModificationTime, IsDeleted, ManyVersion) values (" +
            std::to_string(id) + ", " + Quoted(url) + ", " + Quoted(sitename) + ", " + Quoted(undecorated) +
            ", '', '', '', '2020-01-01', " + std::to_string(deleted) + ", decode('00000001', 'hex'))");
    }
    // An object of the action site at a version (1 byte word), with VERSIONS
    // naming the latest version.
    void AddLocalObject(int id, int isPatchel, int contentType, int version, int latest, const std::string& name,
                        const Fields& fields, int parentID = 0) {
        Execute(
            "insert into LOCAL_OBJECT_DEFS (ID, IsPatchel, Version, ParentID, CreationTime, UserName, "
            "ContentType, Name, Fields) values (" +
            std::to_string(id) + ", " + std::to_string(isPatchel) + ", " + Version(version) + ", " +
            std::to_string(parentID) + ", '2020-01-01', 'op', " + std::to_string(contentType) + ", " + Quoted(name) +
            ", " + FieldsExpression(fields) + ")");
        SetLatest("ActionSite", id, isPatchel, latest);
    }
    void AddAction(int id, int version, int latest) {
        Execute(
            "insert into ACTION_DEFS (ID, Version, ParentID, CreationTime, UserName, ContentType, Name, Fields) "
            "values (" +
            std::to_string(id) + ", " + Version(version) + ", 0, '2020-01-01', 'op', 7, 'a', " +
            FieldsExpression({{"Relevance", 0, "true"}}) + ")");
        SetLatest("ActionSite", id, 0, latest);
    }
    void AddExternalObject(const std::string& sitename, int id, int isPatchel, int contentType, const Fields& fields,
                           int parentID = 0) {
        Execute(
            "insert into EXTERNAL_OBJECT_DEFS (Sitename, ID, IsPatchel, Version, ParentID, CreationTime, "
            "UserName, ContentType, Name, Fields) values (" +
            Quoted(sitename) + ", " + std::to_string(id) + ", " + std::to_string(isPatchel) + ", " + Version(1) + ", " +
            std::to_string(parentID) + ", '2020-01-01', 'op', " + std::to_string(contentType) + ", 'x', " +
            FieldsExpression(fields) + ")");
        SetLatest(sitename, id, isPatchel, 1);
        Execute(
            "insert into BLOBFIELDS (Sitename, ID, IsPatchel, Version, FieldName, FieldNumber, FieldContents) "
            "values (" +
            Quoted(sitename) + ", " + std::to_string(id) + ", " + std::to_string(isPatchel) + ", " + Version(1) +
            ", '__BLOB', 0, '\\x00')");
    }
    void SetLatest(const std::string& sitename, int id, int isPatchel, int latest) {
        Execute("insert into VERSIONS (Sitename, ID, IsPatchel, LatestVersion, FirstVersion) values (" +
                Quoted(sitename) + ", " + std::to_string(id) + ", " + std::to_string(isPatchel) + ", " +
                Version(latest) + ", " + Version(1) +
                ") on conflict (Sitename, ID, IsPatchel) do update set "
                "LatestVersion = excluded.LatestVersion");
    }
    static std::string Version(int word) {
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(word));
        return std::string("decode('") + hex + "', 'hex')";
    }
    static Fields TemplateFields(const std::string& scriptName = "ActionScript", int scriptNumber = 1) {
        return {{"ActionType", 1, "application/x-vantrel-analysis-template"}, {scriptName, scriptNumber, kTemplate}};
    }
};

TEST(SiteContentText, QuotesAreDoubled) {
    EXPECT_EQ(EscapeSQLQuotes("O'Brien's"), "O''Brien''s");
    EXPECT_EQ(EscapeSQLQuotes("plain"), "plain");
    EXPECT_EQ(EscapeSQLQuotes("''"), "''''");
}

TEST(SiteContentText, ObjectFieldsAreReadInStoredOrder) {
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Object>"
        "<Fields><Name>Relevance</Name><Number>0</Number><Contents>a &lt; b</Contents></Fields>"
        "<Fields><Name>Script</Name><Number>2</Number><Contents><![CDATA[x <y>]]></Contents></Fields>"
        "<Fields><Name>Empty</Name><Number>1</Number><Contents/></Fields>"
        "</Object>";
    const std::vector<ObjectField> fields = ReadObjectFields(ConstData(xml));
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].Name, "Relevance");
    EXPECT_EQ(fields[0].Contents, "a < b");
    EXPECT_EQ(fields[1].Number, 2u);
    EXPECT_EQ(fields[1].Contents, "x <y>");
    EXPECT_EQ(fields[2].Contents, "");
    EXPECT_TRUE(ReadObjectFields(ConstData("")).empty());
}

TEST(SiteContentText, TemplatePropertiesCarryTheirKeepStatisticsFlag) {
    const std::vector<AnalysisTemplateProperty> properties = ReadAnalysisTemplateProperties(ConstData(kTemplate));
    ASSERT_EQ(properties.size(), 2u);
    EXPECT_EQ(properties[0].PropertyID, 3u);
    EXPECT_EQ(properties[0].Name, "Free Space");
    EXPECT_TRUE(properties[0].KeepStatistics);
    EXPECT_EQ(properties[1].PropertyID, 4u);
    EXPECT_FALSE(properties[1].KeepStatistics);
}

TEST_F(SiteContentLookupsTest, TheSiteURLMapHoldsEverySiteAndIsReplacedWhole) {
    AddSite(1, "http://server:52311/cgi-bin/actionsite", "ActionSite", "ActionSite");
    AddSite(2, "http://gather/shop", "Shop__3", "Shop");
    AddSite(3, "http://gather/old", "Old__1", "Old", 1);
    SiteURLMap sites{{"http://stale", SiteURLEntry{"http://stale", "S", "S", 9}}};
    LoadSiteURLMap(Handle(), sites);
    ASSERT_EQ(sites.size(), 3u);
    const SiteURLEntry& shop = sites.at("http://gather/shop");
    EXPECT_EQ(shop.Sitename, "Shop__3");
    EXPECT_EQ(shop.UndecoratedSitename, "Shop");
    EXPECT_EQ(shop.SiteID, 2);
    EXPECT_EQ(sites.at("http://gather/old").SiteID, 3);
    EXPECT_EQ(sites.count("http://GATHER/shop"), 0u);  // keys compare byte by byte

    // Longer values arrive cut to their buffers.
    const std::string longURL = "http://gather/" + std::string(300, 'u');
    AddSite(4, longURL, std::string(140, 's'), "Long");
    LoadSiteURLMap(Handle(), sites);
    const SiteURLEntry& cut = sites.at(longURL.substr(0, 255));
    EXPECT_EQ(cut.Sitename, std::string(128, 's'));
    EXPECT_EQ(cut.SiteID, 4);
}

TEST_F(SiteContentLookupsTest, ActionSiteActionsAreReadIncrementally) {
    AddSite(1, "http://server/actionsite", "ActionSite", "ActionSite");
    AddLocalObject(10, 0, 7, 1, 2, "old version", {});
    AddLocalObject(10, 0, 7, 2, 2, "current", {});
    AddLocalObject(11, 1, 0, 1, 1, "a Patchel", {});
    AddAction(12, 1, 1);
    ActionSiteActions actions;
    std::int64_t last = 0;
    LoadActionSiteActions(Handle(), actions, last);
    EXPECT_EQ(actions, (ActionSiteActions{{1, 10}, {1, 12}}));
    EXPECT_EQ(last, GetDatabaseTimestamp(Handle()));

    actions.clear();
    LoadActionSiteActions(Handle(), actions, last);
    EXPECT_TRUE(actions.empty());

    AddAction(13, 1, 1);
    LoadActionSiteActions(Handle(), actions, last);
    EXPECT_EQ(actions, (ActionSiteActions{{1, 13}}));
}

TEST_F(SiteContentLookupsTest, StatisticalPropertiesComeFromAnalysesAndTemplates) {
    AddSite(1, "http://server/actionsite", "ActionSite", "ActionSite");
    AddSite(7, "http://gather/shop", "Shop__2", "Shop");
    AddLocalObject(20, 0, 5, 1, 1, "Load", {{"KeepStatistics", 0, "Yes"}});
    AddLocalObject(21, 0, 5, 1, 1, "Name", {{"KeepStatistics", 0, "No"}});
    AddLocalObject(22, 1, 3, 1, 1, "Drives", TemplateFields());
    AddExternalObject("Shop__2", 30, 1, 3, TemplateFields());
    AddExternalObject("Shop__2", 31, 1, 3, TemplateFields("actionscript", 1));
    AddExternalObject("Shop__2", 32, 1, 3, TemplateFields("ActionScript", 2));
    StatisticalProperties properties;
    std::int64_t last = 0;
    LoadStatisticalProperties(Handle(), properties, last);
    EXPECT_EQ(properties, (StatisticalProperties{{1, 20, 1}, {1, 22, 3}, {7, 30, 3}}));
    EXPECT_EQ(last, GetDatabaseTimestamp(Handle()));

    properties.clear();
    LoadStatisticalProperties(Handle(), properties, last);
    EXPECT_TRUE(properties.empty());

    Execute("update LOCAL_OBJECT_DEFS set Fields = " + FieldsExpression({{"KeepStatistics", 0, "Yes"}}) +
            " where ID = 21");
    LoadStatisticalProperties(Handle(), properties, last);
    EXPECT_EQ(properties, (StatisticalProperties{{1, 21, 1}}));
}

TEST_F(SiteContentLookupsTest, ReservedAnalysesAreKeyedByName) {
    AddSite(1, "http://server/actionsite", "ActionSite", "ActionSite");
    AddLocalObject(2, 0, 5, 1, 1, "Computer Name", {{"IsReserved", 0, "Yes"}});
    AddLocalObject(3, 0, 5, 1, 1, "Client Administrators", {{"IsReserved", 0, "Yes"}});
    AddLocalObject(4, 0, 5, 1, 1, "Free Space", {{"IsReserved", 0, "No"}});
    AddLocalObject(5, 0, 5, 1, 1, "In The Trash", {{"IsReserved", 0, "Yes"}}, 1);
    ReservedAnalyses analyses{{"stale", RetrievedPropertyID{9, 9, 9}}};
    LoadReservedAnalyses(Handle(), analyses);
    EXPECT_EQ(analyses, (ReservedAnalyses{{"Client Administrators", {1, 3, 1}}, {"Computer Name", {1, 2, 1}}}));
    // The shared site lock ended with the read.
    EXPECT_EQ(QueryText("select count(*) from pg_locks where locktype = 'advisory' and pid = pg_backend_pid()"), "0");
}

TEST_F(SiteContentLookupsTest, SupersededSiteVersionsAreRemoved) {
    AddSite(1, "http://server/actionsite", "ActionSite", "ActionSite");
    AddSite(2, "http://gather/shop", "Shop__3", "Shop");
    AddSite(3, "http://gather/shop-old", "Shop__2", "Shop", 1);
    AddSite(4, "http://gather/quote", "O'Brien__5", "O'Brien");
    AddExternalObject("Shop__2", 1, 1, 0, {});
    AddExternalObject("Shop__3", 1, 1, 0, {});
    AddExternalObject("Gone__1", 1, 1, 0, {});
    AddExternalObject("O'Brien__4", 1, 1, 0, {});
    AddExternalObject("O'Brien__5", 1, 1, 0, {});
    AddExternalObject("ActionSite", 1, 1, 0, {});

    RemoveSupersededSiteVersions(Handle());

    const char* const kept = "ActionSite;O'Brien__5;Shop__3";
    EXPECT_EQ(Rows("select distinct Sitename from EXTERNAL_OBJECT_DEFS order by 1"), kept);
    EXPECT_EQ(Rows("select distinct Sitename from VERSIONS order by 1"), kept);
    EXPECT_EQ(Rows("select distinct Sitename from BLOBFIELDS order by 1"), kept);
    EXPECT_EQ(Rows("select SiteID || '=' || Sitename from SITENAMEMAP order by SiteID"),
              "1=ActionSite;2=Shop__3;3=Shop__0;4=O'Brien__5");
    // A second run finds nothing more to do.
    RemoveSupersededSiteVersions(Handle());
    EXPECT_EQ(Rows("select distinct Sitename from EXTERNAL_OBJECT_DEFS order by 1"), kept);
}

TEST_F(SiteContentLookupsTest, ASiteNameWithABadNumberEndsTheCleanUp) {
    AddSite(2, "http://gather/shop", "Shop__3", "Shop");
    AddExternalObject("Shop__x", 1, 1, 0, {});
    EXPECT_THROW(RemoveSupersededSiteVersions(Handle()), NotANumeral);
    EXPECT_EQ(QueryText("select count(*) from EXTERNAL_OBJECT_DEFS"), "1");
}

}  // namespace
