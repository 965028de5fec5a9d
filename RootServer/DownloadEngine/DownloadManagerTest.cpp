/*
 * Runs real download jobs against test HTTP servers and judges them by the files they leave. The
 * fixture uses one temporary folder for both downloads and cache, so action 12 works in
 * downloads/12 and a cached file lies in downloads/sha1/<hash>. A test fills a DownloadItemList,
 * starts a job and polls Collect until the job's thread has ended; the folder is read after that.
 * The tests without the fixture cover the order of the URLs, the retry delay and the listing of
 * item markers.
 */
#include "RootServer/DownloadEngine/DownloadManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "RootServer/DownloadEngine/JobFiles.h"
#include "RootServer/DownloadTransfer/DownloadSettings.h"
#include "RootServer/DownloadTransfer/UpstreamTestServer.h"
#include "RootServer/UrlFetch/UrlFetch.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/Settings/Configuration.h"
#include "Sharewell/TestSupport/ScriptedHTTPPeer.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

// Without the i / 3001 term the data would repeat every 241 bytes and a misplaced block could go
// unnoticed. With seed 1, byte 3001 is (51017 + 1 + 1) % 241 = 168, where the plain sequence would
// give 167.
std::string Pattern(std::size_t size, unsigned seed) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 17 + seed + i / 3001) % 241);
    return data;
}

std::string Sha1(const std::string& data) { return ComputeHash(ConstData(data), GetSHA1Digest()).ToHex(); }

// A missing file reads as an empty string, so a test that must tell absent from empty asks Exists
// as well.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::string& path) { return std::filesystem::exists(std::filesystem::symlink_status(path)); }

class DownloadManagerTest : public ::testing::Test {
protected:
    // These settings are not members of the fixture and outlast a test, so each test sets them
    // anew; some tests below lower the retry limit to 0 or 1.
    void SetUp() override {
        SetUseUrlMoniker(false);
        SetUseDownloadService(false);
        SetRetryMinutes(1);
        SetMaxRetryMinutes(10);
        SetRetryLimit(432);
        SetChannelThreshold(500000);
        SetInactivityTimeout(20);
        downloads_ = root_.Path() + "/downloads";
        manager_.SetDownloadDirectory(FileLocation(downloads_));
        manager_.SetCacheDirectory(FileLocation(downloads_));
        manager_.SetMaxJobs(4);
    }
    // Job(12, "0") is downloads/12/0, and Job(12) the folder itself, as the manager lays it out
    // for an empty subfolder.
    std::string Job(std::uint64_t id, const std::string& name = "") const {
        return downloads_ + "/" + std::to_string(id) + (name.empty() ? "" : "/" + name);
    }
    // Waits for a job to finish and collects it.
    std::uint64_t Collect() {
        // The id stays 0 while no job has finished, so this polls 2000 times at 10 ms, some 20
        // seconds, and returns 0 when the time runs out. A failed or cancelled job ends the loop
        // too, since kFailedJobId is not 0.
        std::uint64_t id = 0;
        for (int i = 0; i < 2000 && id == 0; ++i) {
            manager_.CollectFinishedJob(id);
            if (id == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return id;
    }
    // No base is set, so NextUrl passes over both parent steps and gives the item's own URL.
    DownloadSourceConfiguration Direct() {
        DownloadSourceConfiguration source;
        source.SetAllowOriginalUrl(true);
        source.SetSingleSource(false);
        return source;
    }

    // Destroyed from the last to the first: the manager stops and waits for its jobs before the
    // server they read from and the folder they write to go away.
    TemporaryInstallationRoot root_;
    std::string downloads_;
    download_test::UpstreamServer upstream_;
    ServiceDownloadManager manager_;
};

}  // namespace

TEST(DownloadSourceConfiguration, SourcesInTurn) {
    DownloadItemList items;
    DownloadItem& item = items.Add(ConstData(" http://own/file \r\n"), ConstData("size: 12 "), ConstData("sha1:ABC"));
    EXPECT_EQ(item.url, "http://own/file");
    EXPECT_EQ(item.size, "12");
    // The configuration comes by value, so NextUrl counts its attempts in a copy and every call of
    // the lambda starts from the first source.
    const auto urls = [&](DownloadSourceConfiguration source, const std::string& hash) {
        std::vector<std::string> all;
        std::string url;
        source.ResetAttempts();
        while (source.NextUrl(url, 3, item, hash, "sha1")) all.push_back(url);
        return all;
    };
    DownloadSourceConfiguration parent;
    // This also turns single source on, which is why the first check gets one URL although the
    // hash URL and the own URL are both allowed.
    parent.SetBase("http://parent", 77);
    parent.SetTryHashUrl(true);
    parent.SetAllowOriginalUrl(true);
    EXPECT_EQ(urls(parent, "abc"), (std::vector<std::string>{"http://parent/77/3"}));  // single source
    parent.SetSingleSource(false);
    EXPECT_EQ(urls(parent, "abc"),
              (std::vector<std::string>{"http://parent/sha1/abc", "http://parent/77/3", "http://own/file"}));
    // "NULL" does not count as a given hash, so the first call already falls through to the URL by
    // index.
    EXPECT_EQ(urls(parent, "NULL"), (std::vector<std::string>{"http://parent/77/3", "http://own/file"}));
    // Single source without a base gives the item's URL even though the original URL is not
    // allowed; with single source off that permission counts, and nothing is left.
    DownloadSourceConfiguration none;
    EXPECT_EQ(urls(none, "abc"), (std::vector<std::string>{"http://own/file"}));
    none.SetSingleSource(false);
    EXPECT_TRUE(urls(none, "abc").empty());

    DownloadItemList two;
    two.Add(ConstData("a"), ConstData("size:1"), ConstData(""));
    EXPECT_TRUE(two.IsSmallDownload(500000));
    // Two items are never a small download, however few bytes they have. Lower-case "null" is
    // stored as an empty hash, while "NULL" further down is kept as it stands.
    two.Add(ConstData("b"), ConstData("size:1"), ConstData("sha1:null"));
    EXPECT_FALSE(two.IsSmallDownload(500000));
    EXPECT_EQ(two[1].hashValue, "");
    // An unknown size is not small, but a size of 0 is.
    DownloadItemList unsized;
    unsized.Add(ConstData("a"), ConstData("size:null"), ConstData("sha1:NULL"));
    EXPECT_FALSE(unsized.IsSmallDownload(500000));
    EXPECT_EQ(unsized[0].hashValue, "NULL");
    DownloadItemList empty;
    empty.Add(ConstData("a"), ConstData("size:0"), ConstData(""));
    EXPECT_TRUE(empty.IsSmallDownload(500000));
}

// The first delay doubles with each further retry: the fourth gives 1 * 2 * 2 * 2 = 8, and the
// fifth would give 16 but is held at 10. Retry 400 shows that the limit holds where plain doubling
// would overflow 32 bits.
TEST(RetryState, BackOffDoublesUpToTheMaximum) {
    EXPECT_EQ(RetryDelayMinutes(1, 1, 10), 1u);
    EXPECT_EQ(RetryDelayMinutes(2, 1, 10), 2u);
    EXPECT_EQ(RetryDelayMinutes(4, 1, 10), 8u);
    EXPECT_EQ(RetryDelayMinutes(5, 1, 10), 10u);
    EXPECT_EQ(RetryDelayMinutes(400, 1, 10), 10u);
}

TEST(JobFolder, ItemMarkersAreReadInOneListing) {
    test_support::TemporaryFolder folder;
    // A marker needs a number and a hash: "sha1__dd" and "sha1_x_ee" have no number and "sha1_3"
    // has no hash, so items 1 and 12 remain.
    for (const char* name : {"sha1_1_aa", "sha1_12_bb", "sha1_12_cc", "sha1__dd", "sha1_x_ee", "sha1_3", "1", "2_tmp"})
        std::ofstream(folder.Path(name)) << "";
    const std::map<int, std::vector<std::string>> markers = ReadItemMarkers(FileLocation(folder.Path()));
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers.at(1), std::vector<std::string>{"aa"});
    std::vector<std::string> twelve = markers.at(12);
    // A folder is listed in no fixed order.
    std::sort(twelve.begin(), twelve.end());
    EXPECT_EQ(twelve, (std::vector<std::string>{"bb", "cc"}));
}

TEST(JobFolder, MarkerLookupsSeeEveryChangeOfTheFolder) {
    test_support::TemporaryFolder folder;
    const FileLocation location(folder.Path());
    ItemMarkerCache cache;
    EXPECT_TRUE(cache.HashesOf(location, 1).empty());
    std::ofstream(folder.Path("sha1_1_aa")) << "";
    EXPECT_EQ(cache.HashesOf(location, 1), std::vector<std::string>{"aa"});
    // A folder unchanged for a while is listed once; a change is still seen.
    const auto aged = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(30);
    // Adding or removing a file gives the folder a new modification time, which sets it apart from
    // this aged one.
    std::filesystem::last_write_time(folder.Path(), aged);
    EXPECT_EQ(cache.HashesOf(location, 1), std::vector<std::string>{"aa"});
    EXPECT_TRUE(cache.HashesOf(location, 2).empty());
    std::ofstream(folder.Path("sha1_2_bb")) << "";
    EXPECT_EQ(cache.HashesOf(location, 2), std::vector<std::string>{"bb"});
    std::filesystem::remove(folder.Path("sha1_1_aa"));
    EXPECT_TRUE(cache.HashesOf(location, 1).empty());
    EXPECT_TRUE(cache.HashesOf(FileLocation(folder.Path("missing")), 1).empty());
}

TEST_F(DownloadManagerTest, JobDownloadsEveryItemAndFilesItIntoTheCache) {
    const std::string first = Pattern(70000, 1);
    const std::string second = Pattern(1234, 2);
    upstream_.SetFile("/a.bin", first);
    upstream_.SetFile("/b.bin", second);
    DownloadItemList items;
    items.Add(ConstData(upstream_.URL("/a.bin")), ConstData(""), ConstData("sha1:" + Sha1(first)));
    items.Add(ConstData(upstream_.URL("/b.bin")), ConstData(""), ConstData("sha1:null"));
    std::uint32_t delay = 0;
    EXPECT_EQ(manager_.GetJobState(12, "", delay, false), 5u);
    EXPECT_EQ(manager_.StartJob(12, "", items, Direct(), true), 4);
    // State 4 lasts until the job is collected, not until its transfer ends, so a fast download
    // cannot upset this check.
    EXPECT_EQ(manager_.GetJobState(12, "", delay, false), 4u);
    EXPECT_EQ(Collect(), 12u);
    EXPECT_EQ(ReadAll(Job(12, "0")), "A");
    EXPECT_EQ(manager_.GetJobState(12, "", delay, false), 2u);
    // Both files moved into the SHA-1 cache, markers left behind.
    EXPECT_EQ(ReadAll(downloads_ + "/sha1/" + Sha1(first)), first);
    EXPECT_EQ(ReadAll(downloads_ + "/sha1/" + Sha1(second)), second);
    EXPECT_TRUE(Exists(Job(12, "sha1_1_" + Sha1(first))));
    EXPECT_TRUE(Exists(Job(12, "sha1_2_" + Sha1(second))));
    EXPECT_FALSE(Exists(Job(12, "1")));
    // Each item's size in its slot, little-endian, both written through the
    // one descriptor the job keeps.
    EXPECT_EQ(ReadAll(Job(12, "pending")), std::string("\x70\x11\x01\x00\xD2\x04\x00\x00", 8));

    // A second job finds every item present and succeeds without a transfer.
    std::filesystem::remove(Job(12, "0"));
    const int requests = static_cast<int>(upstream_.Requests().size());
    EXPECT_EQ(manager_.StartJob(12, "", items, Direct(), true), 4);
    EXPECT_EQ(Collect(), 12u);
    EXPECT_EQ(static_cast<int>(upstream_.Requests().size()), requests);
    EXPECT_EQ(ReadAll(Job(12, "0")), "A");

    // Another action fetching a file the cache holds already leaves only its
    // marker: its own copy goes, the cached one stays.
    DownloadItemList again;
    again.Add(ConstData(upstream_.URL("/a.bin")), ConstData(""), ConstData("sha1:" + Sha1(first)));
    EXPECT_EQ(manager_.StartJob(13, "", again, Direct(), true), 4);
    EXPECT_EQ(Collect(), 13u);
    EXPECT_EQ(ReadAll(Job(13, "0")), "A");
    EXPECT_TRUE(Exists(Job(13, "sha1_1_" + Sha1(first))));
    EXPECT_FALSE(Exists(Job(13, "1")));
    EXPECT_EQ(ReadAll(downloads_ + "/sha1/" + Sha1(first)), first);
}

TEST_F(DownloadManagerTest, CutTransferIsRetriedAndResumed) {
    const std::string file = Pattern(300000, 3);
    upstream_.SetFile("/big", file);
    upstream_.CutAfter("/big", 155000);
    DownloadItemList items;
    items.Add(ConstData(upstream_.URL("/big")), ConstData(""), ConstData("sha1:" + Sha1(file)));
    ASSERT_EQ(manager_.StartJob(5, "", items, Direct(), true), 4);
    EXPECT_EQ(Collect(), kFailedJobId);  // a retry is no success
    RetryState retry{FileLocation(Job(5))};
    ASSERT_TRUE(retry.Load());
    EXPECT_EQ(retry.retryCount, 1u);
    std::uint32_t delay = 0;
    // The first retry is due after one minute, so the action waits in state 6 unless the caller
    // ignores the delay. StartJob itself does not wait for it, as the next start shows.
    EXPECT_EQ(manager_.GetJobState(5, "", delay, false), 6u);
    EXPECT_EQ(delay, 1u);
    EXPECT_EQ(manager_.GetJobState(5, "", delay, true), 5u);

    ASSERT_EQ(manager_.StartJob(5, "", items, Direct(), true), 4);
    EXPECT_EQ(Collect(), 5u);
    // Resumed inside the file at a verified block (what arrived before the
    // reset, less what the reset dropped).
    const std::string resumed = upstream_.Requests().back();
    const std::size_t at = resumed.find("Range:bytes=");
    ASSERT_NE(at, std::string::npos);
    // Skips the 12 characters of "Range:bytes="; stoul then stops at the dash after the offset.
    const unsigned long offset = std::stoul(resumed.substr(at + 12));
    EXPECT_GT(offset, 0u) << resumed;
    // Verified blocks are 10000 bytes long, so of the 155000 bytes sent at most 15 whole blocks
    // count. The offset may be lower, but not 0, which would mean a fresh start.
    EXPECT_LE(offset, 150000u);
    EXPECT_EQ(offset % 10000, 0u);
    EXPECT_EQ(ReadAll(downloads_ + "/sha1/" + Sha1(file)), file);
    EXPECT_FALSE(Exists(Job(5, "retry")));
}

TEST_F(DownloadManagerTest, WrongHashFailsForGoodAndRetriesAreLimited) {
    root_.Use();
    const std::string debugLog = root_.Path() + "/job.log";
    ASSERT_TRUE(WriteConfigurationString(2, "VNTClient", "JobThread", "DebugOutPath", ConstData(debugLog)));
    upstream_.SetFile("/f", "contents");
    DownloadItemList wrong;
    wrong.Add(ConstData(upstream_.URL("/f")), ConstData(""), ConstData("sha1:" + Sha1("other")));
    ASSERT_EQ(manager_.StartJob(7, "", wrong, Direct(), true), 4);
    EXPECT_EQ(Collect(), kFailedJobId);
    // Retries are enabled and the limit is 432, yet a hash mismatch ends the action at its first
    // job.
    EXPECT_EQ(ReadAll(Job(7, "failed")), "HttpRestartableHashMismatch");
    std::uint32_t delay = 0;
    EXPECT_EQ(manager_.GetJobState(7, "", delay, false), 3u);

    // A retryable error from the parent and a failure from the own URL: a retry.
    SetRetryLimit(1);
    DownloadItemList items;
    items.Add(ConstData("ftp-is-no-http://x"), ConstData(""), ConstData(""));
    DownloadSourceConfiguration source = Direct();
    // The parent is asked for /parent/8/1, which the server does not have. Its bad status is what
    // decides on a retry and ends up in "failed", not the error of the unusable own URL tried
    // after it.
    source.SetBase(upstream_.URL("/parent"), 8);
    // SetBase has just turned single source on again; left so, the own URL would not be tried.
    source.SetSingleSource(false);
    ASSERT_EQ(manager_.StartJob(8, "", items, source, true), 4);
    EXPECT_EQ(Collect(), kFailedJobId);
    EXPECT_FALSE(Exists(Job(8, "failed")));
    ASSERT_EQ(manager_.StartJob(8, "", items, source, true), 4);
    EXPECT_EQ(Collect(), kFailedJobId);
    EXPECT_EQ(ReadAll(Job(8, "failed")), "HttpRestartableBadHttpStatus");
    const std::string log = ReadAll(debugLog);
    EXPECT_NE(log.find(" - Failure (action 7): HttpRestartableHashMismatch\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" - Retrying (action 8): HttpRestartableBadHttpStatus\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" - Failing (action 8) after 1 retries.\n"), std::string::npos) << log;
    // rfind with position 0 tests whether the log begins with "At ".
    EXPECT_EQ(log.rfind("At ", 0), 0u);

    DownloadItemList nowhere;
    nowhere.Add(ConstData("http://x"), ConstData(""), ConstData(""));
    DownloadSourceConfiguration noSource;
    // No base, no permission for the own URL and no single source: NextUrl returns false at its
    // first call, so the job fails without a request.
    noSource.SetSingleSource(false);
    ASSERT_EQ(manager_.StartJob(9, "", nowhere, noSource, true), 4);
    EXPECT_EQ(Collect(), kFailedJobId);
    EXPECT_EQ(ReadAll(Job(9, "failed")), "DownloadManager provided with no source configuration");
}

TEST_F(DownloadManagerTest, CapacityExtraChannelAndCancel) {
    test_support::ScriptedReply slow;
    slow.pieces = {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nab", "cdefghij"};
    // The pause in the middle of the ten-byte body keeps the jobs running while the capacity
    // checks below are made.
    slow.pause = std::chrono::milliseconds(1500);
    test_support::ScriptedHTTPPeer server({slow});
    manager_.SetMaxJobs(1);
    DownloadItemList big;
    big.Add(ConstData(server.URL("/x")), ConstData(""), ConstData(""));
    DownloadItemList small;
    small.Add(ConstData(server.URL("/y")), ConstData("size:10"), ConstData(""));
    ASSERT_EQ(manager_.StartJob(1, "", big, Direct(), true), 4);
    EXPECT_FALSE(manager_.CanAcceptJob(big));
    EXPECT_TRUE(manager_.CanAcceptJob(small));
    // Job 1 fills the limit of one. The small request then gets the extra channel, and once that
    // is taken even a small one is turned away.
    EXPECT_EQ(manager_.StartJob(2, "", big, Direct(), true), 0);
    EXPECT_EQ(manager_.StartJob(3, "", small, Direct(), true), 4);
    EXPECT_EQ(manager_.StartJob(4, "", small, Direct(), true), 0);
    std::uint32_t delay = 0;
    EXPECT_EQ(manager_.GetJobState(4, "", delay, false), 0u);
    manager_.CancelJob(1, "");
    // Each job ends on its own thread, the cancelled one once it sees the
    // cancel: the two end in either order.
    const std::multiset<std::uint64_t> ended = {Collect(), Collect()};
    EXPECT_EQ(ended, (std::multiset<std::uint64_t>{kFailedJobId, 3u}));
    EXPECT_FALSE(Exists(Job(1)));
    EXPECT_EQ(ReadAll(Job(3, "0")), "A");

    EXPECT_EQ(manager_.GetJobState(0, "", delay, false), 3u);
    std::filesystem::create_directories(Job(6));
    // The done mark is exactly one byte long, so this two-byte file leaves the action in state 5,
    // not 2.
    std::ofstream(Job(6, "0")) << "AA";
    EXPECT_EQ(manager_.GetJobState(6, "", delay, false), 5u);
    // No job runs for action 6, so CancelJob deletes the folder itself; for action 1 the running
    // job had to do it.
    manager_.CancelJob(6, "");
    EXPECT_FALSE(Exists(Job(6)));

    DownloadManager unusable;
    // The parents of this folder are missing too, so it cannot be created and the manager stays
    // unusable.
    unusable.SetDownloadDirectory(FileLocation(root_.Path() + "/no/such/folder"));
    EXPECT_EQ(unusable.GetJobState(5, "", delay, false), 1u);
}

TEST_F(DownloadManagerTest, DownloadWithoutHashIsBoundedAndNeedsABody) {
    const std::string small = Pattern(1500, 4);
    const std::string large = Pattern(3000, 5);
    // The answer is sent as it stands, and failure is the text expected in the "failed" file; "*"
    // stands for a failure whose text is not compared.
    struct Case {
        std::string answer;
        std::string hashLine;
        std::string failure;  // empty: the download succeeds
    };
    const std::string tooLarge = "The download has no hash and is larger than the download size limit of 2000 bytes.";
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 1500\r\n\r\n" + small, "sha1:null", ""},
        // The hash vouches for a file of any size.
        {"HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n" + large, "sha1:" + Sha1(large), ""},
        {"HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n" + large, "sha1:null", tooLarge},
        {"HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n" + large, "sha1:NULL", tooLarge},
        {"HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n" + large, "", tooLarge},
        {"HTTP/1.1 200 OK\r\n\r\n" + large, "sha1:null", tooLarge},  // no length: stopped in the body
        {"HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-2999/3000\r\n\r\n" + large, "sha1:null", tooLarge},
        {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", "sha1:null",
         "The download has no hash and its answer (HTTP 200) had no body."},
        {"HTTP/1.1 202 Accepted\r\nContent-Length: 5\r\n\r\nlater", "sha1:null", "*"},
        {"HTTP/1.1 204 No Content\r\n\r\n", "sha1:null", "*"},
    };
    manager_.SetUnhashedSizeLimit(2000);
    // Without retries every refusal shows at once as a "failed" file. The rising id gives each
    // case a new folder, so no case finds files of another.
    SetRetryLimit(0);
    std::uint64_t id = 100;
    // Both transports must keep the same bounds, so every case runs through each.
    for (const bool library : {false, true}) {
        SetUseUrlMoniker(EnableUrlMonikers(library));
        for (const Case& c : cases) {
            ++id;
            test_support::ScriptedHTTPPeer host({test_support::Reply(c.answer)});
            DownloadItemList items;
            items.Add(ConstData(host.URL("/f")), ConstData(""), ConstData(c.hashLine));
            ASSERT_EQ(manager_.StartJob(id, "", items, Direct(), true), 4);
            const std::uint64_t ended = Collect();
            const std::string what = (library ? "library: " : "socket: ") + c.answer.substr(0, 40) + " " + c.hashLine;
            if (c.failure.empty()) {
                EXPECT_EQ(ended, id) << what << " " << ReadAll(Job(id, "failed"));
                continue;
            }
            EXPECT_EQ(ended, kFailedJobId) << what;
            EXPECT_FALSE(Exists(Job(id, "1"))) << what;
            EXPECT_FALSE(Exists(Job(id, "0"))) << what;
            if (c.failure == "*") {
                // Refused for its status (by the library before the body):
                // nothing of it was kept.
                EXPECT_TRUE(Exists(Job(id, "failed"))) << what;
                // Holds for an empty partial file and for none at all, since ReadAll gives "" for
                // both.
                EXPECT_EQ(ReadAll(Job(id, "1_tmp")), "") << what;
                continue;
            }
            EXPECT_EQ(ReadAll(Job(id, "failed")), c.failure) << what;
            // Nothing of a refused answer stays to be resumed.
            EXPECT_FALSE(Exists(Job(id, "1_tmp"))) << what;
            EXPECT_FALSE(Exists(Job(id, "1_hash"))) << what;
        }
    }
    SetUseUrlMoniker(EnableUrlMonikers(false));
}
