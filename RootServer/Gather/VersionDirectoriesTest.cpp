// Pruning a site's many-version files when one of its many-directory
// listings is the merge of two concurrent ManyVersions.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "RootServer/FileSets/SiteFilesTestSupport.h"
#include "RootServer/Gather/VersionDirectories.h"
#include "RootServer/SiteFileUtilities/SiteFileUtilities.h"
#include "RootServer/SiteListings/ManyDirList.h"
#include "RootServer/SiteListings/ManyVersionForms.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

constexpr std::uint32_t kSiteID = 7;

// The temporary stream closes at the end of the statement, so the file is complete before the next
// step. A failed open is not reported here; it shows up later as a failed expectation.
void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string Listing(std::uint32_t version, const ManyVersion& manyVersion, const SiteFiles& files) {
    TestListingOptions options;
    options.version = version;
    options.manyVersion = manyVersion;
    options.cacheNames = true;
    return MakeTestListing(files, options);
}

TEST(PruneManyDirLists, AMergedListingCountsWithItsCombinedManyVersion) {
    const test_support::TemporaryFolder content;
    const FileLocation contentLocation(content.Path(""));
    const std::string directory = ManyDirListsDirectoryPath(contentLocation, kSiteID).GetSystemPath();
    // Only the listing directory is made below, so the Write calls into the cache need
    // GetGatherCacheDirectory to leave its directory in place.
    const std::string cache = GetGatherCacheDirectory(contentLocation).GetSystemPath();
    std::filesystem::create_directories(directory);

    // Two concurrent copies and the merge of both, each with its files.
    const SiteFiles first{{"a.txt", "first a"}, {"b.txt", "first b"}};
    // a.txt is in both sets with different contents, so the merge must choose one; b.txt and c.txt
    // are each in one set only.
    const SiteFiles second{{"a.txt", "second a"}, {"c.txt", "second c"}};
    const std::string firstListing = Listing(2, ManyVersion{2}, first);
    const std::string secondListing = Listing(3, ManyVersion{0, 9}, second);
    ManyDirList merged;
    ASSERT_TRUE(merged.AddListing(ConstData(firstListing)));
    ASSERT_TRUE(merged.AddListing(ConstData(secondListing)));
    // Neither ManyVersion covers the other: {2} leads in the first component and {0, 9} in the
    // second. The merge takes the larger number of each, giving {2, 9}, which ranks as the newest
    // of the three.
    ASSERT_EQ(merged.GetManyVersion(), (ManyVersion{2, 9}));
    std::string mergedListing;
    StringReceiver sink(mergedListing);
    merged.Write(sink);
    const std::string key1 = ManyVersionKey(ManyVersion{2});
    const std::string key2 = ManyVersionKey(ManyVersion{0, 9});
    const std::string mergedKey = ManyVersionKey(ManyVersion{2, 9});
    for (const auto& [key, text] :
         {std::pair{key1, firstListing}, std::pair{key2, secondListing}, std::pair{mergedKey, mergedListing}}) {
        Write(directory + "/__mdirlist_" + key, text);
        // This text is no listing. Pruning judges the file by the key in its name and does not
        // read it.
        Write(directory + "/__fullsite_" + key, "full site");
    }
    for (const SiteFiles* files : {&first, &second}) {
        for (const auto& [name, data] : *files) Write(cache + "/" + Sha1Hex(data) + ".sha1", data);
    }
    Write(cache + "/stray.sha1", "no listing names it");

    PruneManyDirLists(contentLocation, kSiteID, 1);

    // The newest many-version is the merged one: its files stay, the
    // others go, and the gather cache keeps what the merged listing names.
    EXPECT_TRUE(std::filesystem::exists(directory + "/__mdirlist_" + mergedKey));
    EXPECT_TRUE(std::filesystem::exists(directory + "/__fullsite_" + mergedKey));
    for (const std::string& key : {key1, key2}) {
        EXPECT_FALSE(std::filesystem::exists(directory + "/__mdirlist_" + key)) << key;
        EXPECT_FALSE(std::filesystem::exists(directory + "/__fullsite_" + key)) << key;
    }
    // (a name of both is the higher listing's).
    EXPECT_FALSE(std::filesystem::exists(cache + "/stray.sha1"));
    // The merge took a.txt from the first listing, although the second has the higher version
    // number, 3 against 2. The second's copy is then named by no remaining listing and goes.
    EXPECT_FALSE(std::filesystem::exists(cache + "/" + Sha1Hex("second a") + ".sha1"));
    for (const char* data : {"first a", "first b", "second c"})
        EXPECT_TRUE(std::filesystem::exists(cache + "/" + Sha1Hex(data) + ".sha1")) << data;
}

}  // namespace
