// The site URL-to-ID map and its file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "RootServer/Gather/GatherErrors.h"
#include "RootServer/Gather/SiteIdMap.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"

namespace {

std::string ReadMapFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteMapFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string LegacyRecord(std::uint32_t id, const std::string& key) {
    const std::uint32_t length = static_cast<std::uint32_t>(8 + key.size() + 1);
    std::string record;
    for (std::uint32_t value : {length, id})
        for (int shift = 0; shift < 32; shift += 8) record += static_cast<char>((value >> shift) & 0xFF);
    return record + key + std::string(1, '\0');
}

class SiteIdMapTest : public ::testing::Test {
protected:
    std::string Inbox() const { return root_.Path(); }
    std::string MapFile() const { return root_.Path() + "/vnemapfile.xml"; }

    TemporaryInstallationRoot root_;
};

TEST_F(SiteIdMapTest, KeysDropQueryAndFragmentButKeepLetterCase) {
    SiteIdMap map{FileLocation(Inbox())};
    const std::uint32_t id = map.GetOrCreateID("http://host/site?x=1#f");
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(map.FindID("http://host/site"), id);
    EXPECT_EQ(map.GetOrCreateID("http://host/Site"), 2u);
    EXPECT_EQ(map.GetURL(1), "http://host/site");
    EXPECT_THROW(map.GetURL(9), NoSuchGatherSiteID);
    EXPECT_EQ(map.GetURLOrText(9), "No URL for provided ID.");
    // A URL without a path has no key and gets no id.
    EXPECT_EQ(map.GetOrCreateID("http://host"), 0u);
    EXPECT_EQ(map.Snapshot().size(), 2u);
}

TEST_F(SiteIdMapTest, IdsSurviveARestartAndAreNeverGivenTwice) {
    {
        SiteIdMap map{FileLocation(Inbox())};
        map.GetOrCreateID("http://host/a");
        map.GetOrCreateID("http://host/b");
        EXPECT_EQ(map.RemoveURL("http://host/a"), 1u);
        EXPECT_EQ(map.RemoveURL("http://host/a"), 0u);
        EXPECT_EQ(map.GetOrCreateID("http://host/a"), 3u);
    }
    EXPECT_EQ(ReadMapFile(MapFile()),
              "<?xml version=\"1.0\"?>\r\n<URLtoID NextID=\"4\">\r\n\t<UrlToIdPair ID=\"3\">http://host/a</UrlToIdPair>"
              "\r\n\t<UrlToIdPair ID=\"2\">http://host/b</UrlToIdPair>\r\n</URLtoID>");
    SiteIdMap again{FileLocation(Inbox())};
    EXPECT_EQ(again.FindID("http://host/a"), 3u);
    EXPECT_EQ(again.GetOrCreateID("http://host/c"), 4u);
    // Only the map file is left in the folder: every write was renamed into place.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Inbox())) files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);
}

TEST_F(SiteIdMapTest, NextIDRisesAboveIdsNamedElsewhere) {
    SiteIdMap map{FileLocation(Inbox())};
    map.EnsureNextIDAbove(41);
    EXPECT_EQ(map.GetOrCreateID("http://host/a"), 42u);
    map.EnsureNextIDAbove(5);
    EXPECT_EQ(map.GetOrCreateID("http://host/b"), 43u);
}

TEST_F(SiteIdMapTest, ACorruptedMapStartsAgainEmpty) {
    WriteMapFile(MapFile(), "<URLtoID NextID=\"x\"><UrlToIdPair ID=\"1\">http://host/a</UrlToIdPair></URLtoID>");
    SiteIdMap map{FileLocation(Inbox())};
    EXPECT_EQ(map.Snapshot().size(), 0u);
    EXPECT_EQ(map.GetNextID(), 1u);
    WriteMapFile(MapFile(),
                 "<URLtoID NextID=\"3\"><UrlToIdPair ID=\"1\">http://host/a</UrlToIdPair>"
                 "<UrlToIdPair ID=\"2\">http://host/a</UrlToIdPair></URLtoID>");
    map.Load();
    EXPECT_EQ(map.Snapshot().size(), 0u);
}

TEST_F(SiteIdMapTest, TheOlderRecordFileIsImportedOnce) {
    WriteMapFile(Inbox() + "/vnemapfile", LegacyRecord(3, "http://host/a") + LegacyRecord(7, "http://host/b") +
                                              std::string("\x08\0\0\0", 4) + LegacyRecord(9, "http://host/c"));
    SiteIdMap map{FileLocation(Inbox())};
    EXPECT_EQ(map.FindID("http://host/a"), 3u);
    EXPECT_EQ(map.FindID("http://host/b"), 7u);
    EXPECT_EQ(map.FindID("http://host/c"), 0u);
    EXPECT_EQ(map.GetNextID(), 8u);
    EXPECT_FALSE(std::filesystem::exists(Inbox() + "/vnemapfile"));
    EXPECT_TRUE(std::filesystem::exists(MapFile()));
}

}  // namespace
