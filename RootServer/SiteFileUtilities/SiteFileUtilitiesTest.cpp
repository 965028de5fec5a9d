#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "RootServer/FileSets/SiteFilesTestSupport.h"
#include "RootServer/SiteFileUtilities/SiteFileUtilities.h"
#include "Sharewell/Difference/DifferenceExpander.h"
#include "Sharewell/Difference/DifferenceMaker.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileReader.h"
#include "Sharewell/Files/TestFolder.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/OpenSSL/TestPKI.h"
#include "Sharewell/Trust/FileListWriter.h"

namespace {

std::string Listing(const ManyVersion& version) {
    TestListingOptions options;
    options.version = version[0];
    options.manyVersion = version;
    return MakeTestListing({}, options);
}

class SiteFileUtilities : public TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        MakeDirectory("content");
        MakeDirectory("source");
        MakeDirectory("target");
    }
    std::size_t CountFiles(const std::string& relative) const {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(Path(relative))) count += entry.is_regular_file();
        return count;
    }
};

}  // namespace

TEST_F(SiteFileUtilities, CacheDirectoriesAreMadeOnDemand) {
    EXPECT_EQ(GetGatherCacheDirectory(Location("content")).GetLeafName(), "GatherCache");
    EXPECT_TRUE(std::filesystem::is_directory(Path("content/GatherCache")));
    EXPECT_EQ(GetDiffCacheDirectory(Location("content")).GetSystemPath(), Path("content/DiffCache"));
    EXPECT_TRUE(std::filesystem::is_directory(Path("content/DiffCache")));
    std::filesystem::remove(Path("content/DiffCache"));
    WriteFile("content/DiffCache", "a file in the way");
    EXPECT_THROW(GetDiffCacheDirectory(Location("content")), DirectoryNotFoundError);
}

TEST_F(SiteFileUtilities, CopiesByNameAndByContent) {
    WriteFile("source/a", "same");
    WriteFile("source/b", "same");
    WriteFile("source/c", "other");
    WriteFile("source/__sdirlist", "listing");
    MakeDirectory("source/sub");
    CopySiteFiles(Location("source"), Location("target"), false);
    EXPECT_EQ(CountFiles("target"), 3u);
    EXPECT_FALSE(std::filesystem::exists(Path("target/sub")));
    CopySiteFiles(Location("source"), Location("target"), true);
    EXPECT_EQ(ReadFile("target/__sdirlist"), "listing");

    MakeDirectory("store");
    CopySiteFilesBySha1(Location("source"), Location("store"), false);
    // Two files of equal content are stored once.
    EXPECT_EQ(CountFiles("store"), 2u);
    const std::string name = ComputeHash(ConstData("same"), GetSHA1Digest()).ToHex() + ".sha1";
    EXPECT_EQ(ReadFile("store/" + name), "same");
    CopySiteFilesBySha1(Location("source"), Location("store"), true);
    EXPECT_EQ(ReadFile("store/__sdirlist"), "listing");
}

TEST_F(SiteFileUtilities, TrimmingDeletesTheOldestDownToThreeQuarters) {
    const std::string cache = GetDiffCacheDirectory(Location("content")).GetSystemPath();
    const auto now = std::filesystem::file_time_type::clock::now();
    for (int index = 0; index < 5; ++index) {
        const std::string path = cache + "/diff" + std::to_string(index);
        std::ofstream(path, std::ios::binary) << std::string(1 << 20, 'd');
        std::filesystem::last_write_time(path, now - std::chrono::hours(10 - index));
    }
    // Exactly at the limit nothing goes.
    std::filesystem::remove(cache + "/diff0");
    TrimDiffCache(Location("content"), 4);
    EXPECT_EQ(CountFiles("content/DiffCache"), 4u);
    std::ofstream(cache + "/diff0", std::ios::binary) << std::string(1 << 20, 'd');
    std::filesystem::last_write_time(cache + "/diff0", now - std::chrono::hours(20));
    // 5 MB over a 4 MB limit: the oldest go until at most 3 MB remain.
    TrimDiffCache(Location("content"), 4);
    EXPECT_EQ(CountFiles("content/DiffCache"), 3u);
    EXPECT_FALSE(std::filesystem::exists(cache + "/diff0"));
    EXPECT_FALSE(std::filesystem::exists(cache + "/diff1"));
    EXPECT_TRUE(std::filesystem::exists(cache + "/diff4"));
}

TEST_F(SiteFileUtilities, DifferenceFilesRebuildTheNewFile) {
    const std::string oldText(40000, 'o');
    std::string newText = oldText;
    newText.insert(1000, "inserted text");
    WriteFile("old", oldText);
    WriteFile("new", newText);
    MakeDifferenceFile(Location("old"), Location("new"), Location("target/diff"));
    FileReader old(Location("old"));
    std::string rebuilt;
    StringReceiver output(rebuilt);
    DifferenceExpander expander(old, output);
    DifferenceMaker decoder(expander);
    SendFileToReceiver(Location("target/diff"), decoder);
    EXPECT_TRUE(rebuilt == newText);
    EXPECT_LT(ReadFile("target/diff").size(), 100u);
}

TEST_F(SiteFileUtilities, MergedListingsCarryTheCombinedVersion) {
    WriteFile("a", Listing({3, 0}));
    WriteFile("b", Listing({0, 5}));
    EXPECT_EQ(MergeDirectoryListings(Location("a"), Location("b"), Location("target/merged")), (ManyVersion{3, 5}));
    EXPECT_NE(ReadFile("target/merged").find("Source-Versions: 3,5\r\n"), std::string::npos);
}

TEST(GetURLFileName, DecodesTheLastPathSegment) {
    EXPECT_EQ(GetURLFileName(ConstData("http://h/a/a%20b+c.txt")), "a b c.txt");
    EXPECT_EQ(GetURLFileName(ConstData("http://h/a/x%zz")), "xzz");
    EXPECT_EQ(GetURLFileName(ConstData("http://h/a/f.txt;v=2?q=1#f")), "f.txt;v=2");
    EXPECT_EQ(GetURLFileName(ConstData("plain.txt")), "plain.txt");
}
