#include "Database/Cache/SiteCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Database/Objects/FieldCount.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"
#include "Sharewell/Log/ProgressCounter.h"
#include "Sharewell/Log/StatusUpdater.h"
#include "Sharewell/Pipeline/LineMaker.h"
#include "Sharewell/XML/XMLLineWriter.h"

namespace {

// Collects what an XMLLineWriter writes as one text.
class TextLines : public LineReceiver {
public:
    void ReceiveText(ConstData data) override { text.append(data.begin, data.size()); }
    void EndOfLine(std::uint64_t, std::uint64_t) override { text += '\n'; }
    std::string text;
};

// A status updater that asks for an abort after a number of steps.
class AbortingUpdater : public StatusUpdater {
public:
    explicit AbortingUpdater(int stepsBeforeAbort) : left_(stepsBeforeAbort) {}
    void LogMessage(std::string_view) override {}
    void SetStatus(std::string_view) override {}
    bool IsAbortRequested() override { return --left_ < 0; }

private:
    int left_;
};

DatabaseObject Object(std::uint32_t id, bool isPatchel, unsigned contentType, std::int32_t parent,
                      ManyVersion version = ManyVersion{1}, const std::string& site = "ActionSite") {
    ZonedTime created;
    created.year = 2024;
    DatabaseObject object(CPropertiesRow(site, id, isPatchel, version, parent, created, "ann", contentType,
                                         "Object " + std::to_string(id)));
    object.AddField("Title", 0, "T");
    StampFieldCount(object);
    return object;
}

DatabaseObjectMap Map(std::initializer_list<DatabaseObject> objects) {
    DatabaseObjectMap map;
    for (const DatabaseObject& object : objects) map.emplace(GetObjectKey(object), object);
    return map;
}

class SiteCacheTest : public testing::Test {
protected:
    SiteCacheTest()
        : registration_(
              std::make_unique<CapturingLogWriter>(lines_, std::initializer_list<std::string>{"critical", "debug"})) {}

    std::vector<std::string> Lines() {
        LogManager::Instance().Flush();
        return lines_.Lines();
    }

    CapturedLines lines_;
    LogWriterRegistration registration_;
};

TEST_F(SiteCacheTest, UpdatesReplaceAndOlderVersionsAreReported) {
    SiteCache cache("ActionSite");
    cache.UpdateSiteContents(Map({Object(5, false, 7, 0, ManyVersion{3}), Object(5, true, 0, 0)}));
    EXPECT_EQ(cache.GetObjectCount(), 2u) << "a Patchel and an object with one ID are two entries";
    cache.UpdateSiteContents(Map({Object(5, false, 7, 0, ManyVersion{3})}));
    EXPECT_TRUE(Lines().empty()) << "an equal version is taken silently";
    cache.UpdateSiteContents(Map({Object(5, false, 7, 9, ManyVersion{2})}));
    EXPECT_EQ(cache.Find({5, false})->ParentID, 9) << "an older version is still stored";
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "WARNING: properties row (5, 0) version 3 in site cache overwritten by version 2.");

    cache.UpdateSiteContents(Map({Object(6, false, 7, 0, ManyVersion{1}, "Other")}));
    EXPECT_EQ(Lines().size(), 3u);
    EXPECT_EQ(cache.GetObjectCount(), 3u);
}

TEST_F(SiteCacheTest, LoadingChecksPresenceAndFieldCount) {
    SiteCache cache("ActionSite");
    DatabaseObject good = Object(8, false, 5, 0);
    DatabaseObject extra = Object(9, false, 5, 0);
    extra.AddField("More", 0, "x");
    DatabaseObject missing = Object(10, false, 5, 0);
    missing.Fields.erase(missing.Fields.begin() + 1);
    cache.UpdateSiteContents(Map({good, extra, missing}));

    DatabaseObject loaded;
    LoadFromSiteCache(loaded, good, cache);
    EXPECT_EQ(loaded, good);
    try {
        LoadFromSiteCache(loaded, extra, cache);
        FAIL() << "five rows against a count of four";
    } catch (const OrvexFieldCountException& e) {
        EXPECT_STREQ(e.what(),
                     "Object #9 in site ActionSite contains inconsistent field row counts.  This indicates an "
                     "inconsistent database; please contact your administrator.");
    }
    EXPECT_THROW(LoadFromSiteCache(loaded, missing, cache), NotANumeral);
    try {
        LoadFromSiteCache(loaded, Object(11, true, 0, 0), cache);
        FAIL() << "not cached";
    } catch (const OrvexNotInCacheException& e) {
        EXPECT_EQ(std::string(e.what()).substr(0, 44), "Internal error: Patchel #11 in site ActionSi");
    }
}

TEST_F(SiteCacheTest, TheTreeIsWrittenWithContainersAndTheirChildren) {
    SiteCache cache("ActionSite");
    DatabaseObject site = Object(0, false, 0, 0);
    DatabaseObject group = Object(20, false, 8, 0);
    DatabaseObject action = Object(21, false, 7, 20);
    DatabaseObject odd = Object(22, false, 12, 0);
    DatabaseObject patchelGroup = Object(23, true, 8, 0);
    DatabaseObject underPatchel = Object(24, false, 7, 23);
    cache.UpdateSiteContents(Map({site, group, action, odd, patchelGroup, underPatchel}));

    TextLines lines;
    XMLLineWriter writer(lines, 1);
    AbortingUpdater updater(100);
    ProgressCounter progress(updater, 10);
    WriteDatabaseObjectTree(site, writer, progress, cache);
    writer.Finish();
    const std::string& xml = lines.text;
    EXPECT_NE(
        xml.find("<Site Name=\"Object 0\" ID=\"0\" Time=\"1704067200\" User=\"ann\" ParentID=\"0\" Version=\"1\">"),
        std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<MultipleActionGroup Name=\"Object 20\""), std::string::npos);
    EXPECT_NE(xml.find("<Action Name=\"Object 21\""), std::string::npos);
    EXPECT_NE(xml.find("<DatabaseEntry Name=\"Object 22\" ID=\"22\" Time=\"1704067200\" User=\"ann\" ParentID=\"0\" "
                       "Version=\"1\" ContentType=\"12\">"),
              std::string::npos);
    EXPECT_NE(xml.find("<Field Name=\"Title\" Number=\"0\">T</Field>"), std::string::npos);
    EXPECT_NE(xml.find("<Patchel Name=\"Object 23\""), std::string::npos);
    EXPECT_EQ(xml.find("Object 24"), std::string::npos) << "a Patchel holds no children";
    EXPECT_LT(xml.find("Object 20"), xml.find("Object 21"));
    EXPECT_LT(xml.find("Object 21"), xml.find("Object 22")) << "children inside their group";
}

TEST_F(SiteCacheTest, AnAbortStopsTheWalk) {
    SiteCache cache("ActionSite");
    DatabaseObject site = Object(0, false, 0, 0);
    cache.UpdateSiteContents(Map({site, Object(30, false, 7, 0), Object(31, false, 7, 0)}));
    TextLines lines;
    XMLLineWriter writer(lines, 2);
    AbortingUpdater updater(1);
    ProgressCounter progress(updater, 3);
    EXPECT_THROW(WriteDatabaseObjectTree(site, writer, progress, cache), UserCancelled);
}

TEST_F(SiteCacheTest, MemoryUsageCountsRowsAndFields) {
    SiteCache cache("ActionSite");
    EXPECT_EQ(cache.LogMemoryUsage(), 0u);
    cache.UpdateSiteContents(Map({Object(40, false, 7, 0)}));
    EXPECT_GT(cache.LogMemoryUsage(), 565u + 12u + 2u * 16u);
}

}  // namespace
