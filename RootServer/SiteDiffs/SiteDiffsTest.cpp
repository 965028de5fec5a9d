#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "RootServer/FileSets/ApplyFileSets.h"
#include "RootServer/FileSets/CreateFileSetError.h"
#include "RootServer/FileSets/SiteFilesTestSupport.h"
#include "RootServer/SiteDiffs/ArchivedVersions.h"
#include "RootServer/SiteDiffs/DirectoryDiffs.h"
#include "Sharewell/Compressed/CompressedFileReader.h"
#include "Sharewell/Difference/FileSetRecords.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/TestFolder.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/Time/TimeText.h"
#include "Sharewell/Trust/FileListWriter.h"

namespace {

using Files = SiteFiles;

std::string RandomText(unsigned seed, std::size_t size) {
    std::mt19937 random(seed);
    std::string text(size, '\0');
    for (char& c : text) c = static_cast<char>(random() & 0xFF);
    return text;
}

Files Members(const std::string& path) { return FileSetMembers(FileLocation(path)); }

class SiteDiffs : public TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        MakeDirectory("archive");
        MakeDirectory("site");
        MakeDirectory("site/tempNewVersion");
    }

    void WriteListing(const std::string& relative, std::uint32_t version, const Files& files) {
        TestListingOptions options;
        options.version = version;
        WriteFile(relative, MakeTestListing(files, options));
    }

    // An archived version: its files and its listing.
    void Archive(std::uint32_t version, const Files& files) {
        const std::string folder = "archive/actionsite_" + std::to_string(version);
        MakeDirectory(folder);
        for (const auto& [name, content] : files) WriteFile(folder + "/" + name, content);
        WriteListing(folder + "/__sdirlist", version, files);
    }

    TimeTable NewVersion(const Files& files) {
        TimeTable times;
        for (const auto& [name, content] : files) {
            WriteFile("site/tempNewVersion/" + name, content);
            times.Add(name, "Sun, 13 Dec 2026 10:00:00 +0000");
        }
        return times;
    }

    void Run(std::uint32_t first, std::uint32_t last, const TimeTable& times) {
        CreateFileSetAndDiffs(Location("site/tempNewVersion"), Location("archive"), "actionsite", first, last, times);
    }

    bool Has(const std::string& relative) const { return std::filesystem::exists(Path(relative)); }
    std::string Version(const std::string& name) const { return Path("site/tempNewVersion/" + name); }
};

void SetAge(const std::string& path, int daysAgo) {
    std::filesystem::last_write_time(path,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(24) * daysAgo);
}

}  // namespace

TEST_F(SiteDiffs, VersionsToDiffFollowTheLimits) {
    EXPECT_FALSE(FindVersionsToDiff(Location("archive"), "actionsite", 20, 0).found);
    for (std::uint32_t version : {7u, 8u, 9u, 10u}) Archive(version, {});
    MakeDirectory("archive/actionsite_abc");
    MakeDirectory("archive/actionsite_99999999999");
    MakeDirectory("archive/othersite_12");
    const auto range = [&](std::uint32_t days, std::uint32_t most, Instant now) {
        const VersionsToDiff found = FindVersionsToDiff(Location("archive"), "actionsite", days, most, now);
        return std::make_tuple(found.found, found.first, found.last);
    };
    const Instant now = GetCurrentInstant();
    EXPECT_EQ(range(20, 3, now), std::make_tuple(true, 8u, 10u));
    EXPECT_EQ(range(20, 0, now), std::make_tuple(true, 7u, 10u));
    EXPECT_EQ(range(0, 0, now + TimeInterval::Seconds(5)), std::make_tuple(true, 10u, 10u));
    SetAge(Path("archive/actionsite_8"), 30);
    EXPECT_EQ(range(20, 0, now), std::make_tuple(true, 9u, 10u));
}

TEST_F(SiteDiffs, PruningKeepsTheNewestVersions) {
    for (std::uint32_t version : {0u, 3u, 5u, 6u, 9u, 10u, 11u, 12u})
        MakeDirectory("archive/actionsite_" + std::to_string(version));
    MakeDirectory("archive/actionsite_x");
    MakeDirectory("archive/actionsite1_2");
    PruneArchivedVersions(Location("archive"), "actionsite_", 12, 3);
    for (const char* kept : {"actionsite_10", "actionsite_11", "actionsite_12", "actionsite_x", "actionsite1_2"}) {
        EXPECT_TRUE(Has(std::string("archive/") + kept)) << kept;
    }
    for (const char* gone : {"actionsite_0", "actionsite_9", "actionsite_5"}) {
        EXPECT_FALSE(Has(std::string("archive/") + gone)) << gone;
    }
    // Keeping 7 with newest 5: 0 to 5 stay, anything above goes.
    for (std::uint32_t version : {0u, 4u, 5u, 6u, 9u}) MakeDirectory("archive/opsite7_" + std::to_string(version));
    PruneArchivedVersions(Location("archive"), "opsite7_", 5, 7);
    EXPECT_TRUE(Has("archive/opsite7_0"));
    EXPECT_TRUE(Has("archive/opsite7_5"));
    EXPECT_FALSE(Has("archive/opsite7_6"));
    EXPECT_FALSE(Has("archive/opsite7_9"));
}

TEST_F(SiteDiffs, FirstPropagationWritesOnlyTheFullSite) {
    Run(0, 0, NewVersion({{"a.fxf", "alpha"}}));
    EXPECT_TRUE(Has("site/tempNewVersion/__fullsite"));
    EXPECT_FALSE(Has("site/tempNewVersion/__alldiffs"));
    EXPECT_FALSE(Has("site/tempDiffCache"));
    EXPECT_EQ(Members(Version("__fullsite")), (Files{{"a.fxf", "alpha"}}));
}

TEST_F(SiteDiffs, DiffSitesAgainstSeveralArchivedVersions) {
    const std::string base = RandomText(1, 60000);
    std::string changed = base;
    changed.replace(30000, 4, "EDIT");
    // Version 6 already had the new a.fxf; version 7 had the old one back.
    Archive(6, {{"a.fxf", changed}, {"gone.fxf", "removed later"}, {"same.fxf", "same"}});
    Archive(7, {{"a.fxf", base}, {"same.fxf", "same"}});
    const TimeTable times = NewVersion({{"a.fxf", changed}, {"same.fxf", "same"}, {"new.fxf", "brand new"}});
    // Version 5 has no directory and is passed over.
    Run(5, 7, times);

    const Files seven = Members(Version("__diffsite7"));
    EXPECT_EQ(seven.size(), 2u);
    EXPECT_EQ(seven.at("new.fxf"), "brand new");
    ASSERT_TRUE(seven.count("__dif_a.fxf"));
    EXPECT_LT(seven.at("__dif_a.fxf").size(), 100u);

    // a.fxf equals version 6's copy, but changed against version 7: one Copy
    // of its whole length (60000 = 0xEA60).
    const Files six = Members(Version("__diffsite6"));
    EXPECT_EQ(six.at("__dif_a.fxf"), std::string("\x42\x60\xEA", 3));
    EXPECT_EQ(six.at("new.fxf"), "brand new");
    EXPECT_FALSE(six.count("gone.fxf"));
    EXPECT_FALSE(six.count("__dif_same.fxf"));

    // The bundle holds both diff sites uncompressed; twins and the cache are gone.
    const Files bundle = Members(Version("__alldiffs"));
    EXPECT_EQ(bundle.size(), 2u);
    EXPECT_TRUE(bundle.count("__diffsite6") && bundle.count("__diffsite7"));
    EXPECT_FALSE(Has("site/tempNewVersion/__diffsite7u"));
    EXPECT_FALSE(Has("site/tempDiffCache"));

    // Applying each diff site to its archived version gives the new version.
    WriteListing("listing", 8, {{"a.fxf", changed}, {"same.fxf", "same"}, {"new.fxf", "brand new"}});
    STDFileList list;
    ReadSiteFileList(Location("listing"), list);
    for (std::uint32_t version : {6u, 7u}) {
        const std::string target = "applied" + std::to_string(version);
        MakeDirectory(target);
        ApplyDiffSite(FileLocation(Version("__diffsite" + std::to_string(version))),
                      Location("archive/actionsite_" + std::to_string(version)), Location(target), list);
        EXPECT_TRUE(ReadFile(target + "/a.fxf") == changed) << version;
        EXPECT_EQ(ReadFile(target + "/new.fxf"), "brand new");
        EXPECT_EQ(ReadFile(target + "/same.fxf"), "same");
    }
}

TEST_F(SiteDiffs, DiffSiteLargerThanTheFullSiteIsDropped) {
    Archive(1, {{"a.bin", RandomText(2, 20000)}});
    Run(1, 1, NewVersion({{"a.bin", RandomText(3, 20000)}}));
    EXPECT_TRUE(Has("site/tempNewVersion/__fullsite"));
    EXPECT_FALSE(Has("site/tempNewVersion/__diffsite1"));
    EXPECT_TRUE(Members(Version("__alldiffs")).empty());
}

TEST_F(SiteDiffs, FailuresCarryTheirTexts) {
    // An archived version without its listing.
    MakeDirectory("archive/actionsite_4");
    try {
        Run(4, 4, NewVersion({{"a", "x"}}));
        ADD_FAILURE() << "no error";
    } catch (const CreateFileSetError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("CreateFileSetError: ", 0), 0u) << error.what();
    }
    // A file of the archived directory that its listing does not name.
    Archive(5, {});
    WriteFile("archive/actionsite_5/a", "unlisted");
    try {
        Run(5, 5, NewVersion({{"a", "x"}}));
        ADD_FAILURE() << "no error";
    } catch (const CreateFileSetError& error) {
        EXPECT_STREQ(error.what(), "Attempt to diff file that was not in archived site listing.\n");
    }
}
