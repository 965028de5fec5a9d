/*
 * Checks the many-version files end to end in a test folder: names, one-time storing, merging, and
 * diff sites with their all-diffs bundle. The fixture puts file contents into the gather cache and
 * listings into the site directory, the two places the tested class reads from, so a listing has
 * to be stored before a merge or diff run uses it. Results are checked by opening the bundles, and
 * for one diff site by applying it to old files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>

#include "RootServer/FileSets/ApplyFileSets.h"
#include "RootServer/FileSets/SiteFilesTestSupport.h"
#include "RootServer/ManyVersionFiles/ManyVersionFileSets.h"
#include "RootServer/SiteListings/ManyVersionForms.h"
#include "Sharewell/Compressed/CompressedFileReader.h"
#include "Sharewell/Difference/FileSetRecords.h"
#include "Sharewell/Files/TestFolder.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/Trust/FileListWriter.h"
#include "Sharewell/Trust/STDFileList.h"

namespace {

using Files = SiteFiles;

Files Members(const std::string& path) { return FileSetMembers(FileLocation(path)); }

std::string Sha1(const std::string& content) { return Sha1Hex(content); }

// Works for site 17, so its files land in content/ManyDirLists_17.
class ManyVersionFiles : public TestFolder {
protected:
    void SetUp() override {
        // The base class has to run first, since the next two lines work inside its folder.
        TestFolder::SetUp();
        MakeDirectory("content");
        sets_ = std::make_unique<ManyVersionFileSets>(Location("content"), 17);
    }

    // A listing of the version naming the files, which go into the gather
    // cache under their cache names.
    std::string Listing(const ManyVersion& version, const Files& files) {
        // The name matches what options.cacheNames puts in the listing, so GetCacheFile finds each
        // content by digest.
        for (const auto& [name, content] : files) WriteFile("content/GatherCache/" + Sha1(content) + ".sha1", content);
        TestListingOptions options;
        options.version = version[0];
        options.manyVersion = version;
        options.cacheNames = true;
        return MakeTestListing(files, options);
    }

    void StoreListing(const ManyVersion& version, const Files& files) {
        // WriteFile takes a path relative to the test folder, so the folder's path and the
        // separator after it are cut off.
        WriteFile(sets_->GetManyDirListPath(version, false).GetSystemPath().substr(Path().size() + 1),
                  Listing(version, files));
    }

    std::unique_ptr<ManyVersionFileSets> sets_;
};

}  // namespace

TEST_F(ManyVersionFiles, NamesCarryTheVersionKey) {
    const ManyVersion version{3, 1};
    const std::string key = ManyVersionKey(version);
    EXPECT_EQ(sets_->GetManyDirListsDirectory().GetSystemPath(), Path("content/ManyDirLists_17"));
    EXPECT_EQ(sets_->GetManyDirListPath(version, true).GetLeafName(), "__mdirlistc_" + key);
    EXPECT_EQ(sets_->GetAllDiffsPath(version).GetLeafName(), "__alldiffs_" + key);
    EXPECT_EQ(sets_->GetManyFullSitePath(version).GetLeafName(), "__fullsite_" + key);
    EXPECT_EQ(sets_->GetDiffSitePath("abc", version).GetLeafName(), "__diffsite_abc_to_" + key);
    EXPECT_EQ(GetSingleDirListPath(Location("v"), true).GetLeafName(), "__sdirlistc");
}

TEST_F(ManyVersionFiles, StoringTwiceKeepsTheFirstCopies) {
    MakeDirectory("committed");
    WriteFile("committed/__sdirlist", "first listing");
    WriteFile("committed/__sdirlistc", "first compressed");
    WriteFile("committed/__fullsite", "first full site");
    sets_->StoreManyVersionFileSets(Location("committed"), ManyVersion{2});
    WriteFile("committed/__sdirlist", "second listing");
    sets_->StoreManyVersionFileSets(Location("committed"), ManyVersion{2});
    // The second store finds the target present and leaves it alone, although the source now reads
    // differently.
    EXPECT_EQ(ReadFile("content/ManyDirLists_17/__mdirlist_" + ManyVersionKey(ManyVersion{2})), "first listing");
}

TEST_F(ManyVersionFiles, MergingWritesTheMergedListingAndItsFullSite) {
    // Each listing is ahead in one position, so the merge has to take a number from both: 3,0 with
    // 0,5 gives 3,5.
    StoreListing({3, 0}, {{"a.fxf", "alpha"}});
    StoreListing({0, 5}, {{"b.fxf", "beta"}});
    const ManyVersion merged = sets_->MergeManyDirLists(ManyVersion{3, 0}, ManyVersion{0, 5});
    EXPECT_EQ(merged, (ManyVersion{3, 5}));
    const std::string listing = ReadFile("content/ManyDirLists_17/__mdirlist_" + ManyVersionKey(merged));
    EXPECT_NE(listing.find("Source-Versions: 3,5"), std::string::npos);
    EXPECT_EQ(Members(sets_->GetManyFullSitePath(merged).GetSystemPath()),
              (Files{{"a.fxf", "alpha"}, {"b.fxf", "beta"}}));
    // The compressed listing holds the listing's bytes.
    FileReadingPath file(sets_->GetManyDirListPath(merged, true));
    CompressedFileReader reader(file);
    std::string expanded;
    StringReceiver sink(expanded);
    SendCompressedPayloadToReceiver(reader, sink);
    EXPECT_EQ(expanded, listing);
}

TEST_F(ManyVersionFiles, DiffSitesFromEveryOtherListing) {
    const std::string big(30000, 'x');
    std::string changed = big;
    // Five of 30000 bytes are replaced, length unchanged, so a.fxf differs by digest and takes the
    // difference path.
    changed.replace(100, 5, "EDITS");
    // Version 1 covers four cases at once against version 3: changed, equal, removed and, for
    // new.fxf, added.
    StoreListing({1}, {{"a.fxf", big}, {"same.fxf", "same"}, {"gone.fxf", "gone"}});
    StoreListing({2}, {{"a.fxf", big}, {"same.fxf", "same"}});
    StoreListing({3}, {{"a.fxf", changed}, {"same.fxf", "same"}, {"new.fxf", "new"}});
    // A listing named by the new key in other letter case is the new one.
    std::string upperKey = ManyVersionKey(ManyVersion{3});
    std::transform(upperKey.begin(), upperKey.end(), upperKey.begin(), [](unsigned char c) { return std::toupper(c); });
    WriteFile("content/ManyDirLists_17/__MDIRLIST_" + upperKey, Listing({3}, {{"a.fxf", changed}}));
    WriteFile("previous", "the previous all-diffs bundle");

    sets_->CreateManyVersionDiffSites(ManyVersion{3}, Location("previous"), 4);
    const Files fromOne =
        Members(sets_->GetDiffSitePath(ManyVersionKey(ManyVersion{1}), ManyVersion{3}).GetSystemPath());
    // same.fxf is left out as equal, and gone.fxf because only the new list is walked.
    EXPECT_EQ(fromOne.size(), 2u);
    EXPECT_EQ(fromOne.at("new.fxf"), "new");
    EXPECT_TRUE(fromOne.count("__dif_a.fxf"));
    EXPECT_TRUE(std::filesystem::exists(Path("content/DiffCache/__diff_" + Sha1(big) + "_to_" + Sha1(changed))));

    const Files bundle = Members(sets_->GetAllDiffsPath(ManyVersion{3}).GetSystemPath());
    // The previous bundle plus the diff sites from versions 1 and 2; had the upper-case listing
    // been taken for an old version, there would be a fourth member.
    EXPECT_EQ(bundle.size(), 3u);
    EXPECT_EQ(bundle.at("__alldiffs"), "the previous all-diffs bundle");

    // The diff site rebuilds version 3 from version 1's files.
    MakeDirectory("v1");
    MakeDirectory("v3");
    WriteFile("v1/a.fxf", big);
    WriteFile("v1/same.fxf", "same");
    STDFileList list;
    ReadSiteFileList(sets_->GetManyDirListPath(ManyVersion{3}, false), list);
    // Needs the old files beside the bundle: same.fxf is not in the bundle and a.fxf is there only
    // as a difference.
    ApplyDiffSite(sets_->GetDiffSitePath(ManyVersionKey(ManyVersion{1}), ManyVersion{3}), Location("v1"),
                  Location("v3"), list);
    EXPECT_TRUE(ReadFile("v3/a.fxf") == changed);
    EXPECT_EQ(ReadFile("v3/same.fxf"), "same");
    EXPECT_EQ(ReadFile("v3/new.fxf"), "new");
}

TEST_F(ManyVersionFiles, OnlyTheNewListingGivesAnEmptyBundle) {
    StoreListing({4}, {{"a.fxf", "alpha"}});
    sets_->CreateManyVersionDiffSites(ManyVersion{4}, Location("no previous bundle"), 4);
    // With no diff site and no previous file, the bundle is still finished under its name, holding
    // nothing.
    EXPECT_TRUE(Members(sets_->GetAllDiffsPath(ManyVersion{4}).GetSystemPath()).empty());
}
