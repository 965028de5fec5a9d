/*
 * Checks the download mirror from the parsing of a request file to the cached files, action
 * folders and clean-up it leaves behind. Most tests drop a dl_<id> file into the inbox, drive the
 * worker by hand one RunTurn at a time and read the outcome from disk: a "0" or "failed" file in
 * the action's folder and cache files named by their hash. The upstream test server records its
 * requests, which lets a test tell a cache hit from a fetch. Job limits and settings have to be in
 * place before the turn they are meant to affect.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "RootServer/MirrorRequest/DownloadCache.h"
#include "RootServer/MirrorRequest/DownloadCacheInternal.h"
#include "RootServer/MirrorRequest/DownloadMirrorWork.h"
#include "RootServer/MirrorRequest/DownloadRequestFile.h"
#include "RootServer/MirrorRequest/DownloadStore.h"
#include "RootServer/MirrorRequest/MirrorFileHelpers.h"
#include "RootServer/MirrorRequest/MirrorTestSupport.h"
#include "RootServer/Upload/UploadTestSupport.h"
#include "Sharewell/Files/TestFolder.h"

using namespace mirror_test;

namespace {

class RequestFileTest : public TestFolder {};

// Each test gets its own folders, upstream server, download manager and worker. Nothing runs turns
// in the background here; a request moves on only when the test calls RunTurn.
class MirrorWorkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The members are already constructed when SetUp runs, so this setting is in place for
        // Initialize and the turns, but not for the constructor of work_.
        SetAgentNumber("VNTGather", "Download", "InactivityTimeout", "10");
        work_.Initialize();
    }
    // Turns until the action has its "0" or "failed", at most 20 s.
    void RunUntilSettled(std::uint32_t id) {
        // 400 rounds with a 50 ms pause give the 20 s, not counting the time the turns take.
        // Running out of rounds is not reported here; the caller's check of "0" or "failed" is
        // what then fails.
        for (int i = 0; i < 400; ++i) {
            work_.RunTurn();
            if (Exists(folders_.Action(id, "0")) || Exists(folders_.Action(id, "failed"))) {
                // One more turn collects the job.
                for (int j = 0; j < 100 && manager_.HasJobs(); ++j) {
                    // Waits at most 100 times 20 ms, about 2 s, for the manager to have no jobs
                    // left, so that a finished job does not reach into the next step of the test.
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    work_.RunTurn();
                }
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    void Queue(std::uint32_t id, const std::string& text) {
        WriteAll(folders_.InboxFile("dl_" + std::to_string(id)), text);
    }

    MirrorFolders folders_;
    download_test::UpstreamServer upstream_;
    ServiceDownloadManager manager_;
    std::vector<std::uint32_t> announced_;
    // Declared last because it uses manager_ and its callback writes to announced_: members are
    // destroyed in reverse order, so the worker goes before both.
    DownloadMirrorWork work_{manager_, [] { return false; }, [this](std::uint32_t id) { announced_.push_back(id); }};
};

}  // namespace

TEST_F(RequestFileTest, FormatRules) {
    // 40 hex digits are the length of a SHA-1. The cases below vary it by one digit too many (41)
    // and by a "g", which is no hex digit.
    const std::string hash = std::string(40, 'a');
    struct Case {
        std::string text;
        bool valid;
        std::size_t items;
    };
    const Case cases[] = {
        {"+\r\n12\r\n", true, 0},
        {"+\n12", true, 0},
        {"-\r\n12\r\n", true, 0},
        {"+\r\n12\r\nhttp://x/a\r\nsha1:" + hash + "\r\n", true, 1},
        {"+\r\n12\r\nhttp://x/a\r\nsha1:" + hash, true, 1},
        {"+\r\n12\r\nhttp://x/a\r\nsha1:null\r\nhttp://x/b\r\nsha1:\r\n", true, 2},
        {"+\r\n12\r\nhttp://x/a", true, 0},       // a last URL without its hash line is dropped
        {"+\r\n12\r\nhttp://x/a\r\n", false, 0},  // the empty final text is its hash line
        {"", false, 0},
        {"*\r\n12\r\n", false, 0},
        {"+\r\n12\r\nsha1:" + hash + "\r\nsha1:" + hash + "\r\n", false, 0},
        {"+\r\n12\r\nhttp://x/a\r\nmd5:" + hash + "\r\n", false, 0},
        {"+\r\n12\r\nhttp://x/a\r\nsha1:../../x\r\n", false, 0},
        {"+\r\n12\r\nhttp://x/a\r\nsha1:" + hash + "0\r\n", false, 0},
        {"+\r\n12\r\nhttp://x/a\r\nsha1:" + std::string(39, 'a') + "g\r\n", false, 0},
    };
    for (const Case& c : cases) {
        WriteFile("dl_12", c.text);
        // The items count of an invalid case is never compared; for those only the exception
        // matters.
        if (c.valid) {
            const DownloadRequest request = ReadDownloadRequestFile(Location("dl_12"));
            EXPECT_EQ(request.items.size(), c.items) << c.text;
            EXPECT_EQ(request.actionID, 12u) << c.text;
        } else {
            EXPECT_THROW(ReadDownloadRequestFile(Location("dl_12")), InvalidDownloadRequestFile) << c.text;
        }
    }
    // Spaces in the id line are skipped, so " 1 2" reads as 12.
    WriteFile("dl_12", "+\r\n 1 2\r\n");
    EXPECT_EQ(ReadDownloadRequestFile(Location("dl_12")).actionID, 12u);
    // An id line that is not a number does not make the file invalid: the id becomes 0 and no
    // exception is thrown.
    WriteFile("dl_12", "+\r\n12x\r\n");
    EXPECT_EQ(ReadDownloadRequestFile(Location("dl_12")).actionID, 0u);
    // 99999999999 is above 4294967295, the largest 32-bit id, and gives 0 rather than a wrapped
    // value.
    WriteFile("dl_12", "+\r\n99999999999\r\n");
    EXPECT_EQ(ReadDownloadRequestFile(Location("dl_12")).actionID, 0u);
}

TEST_F(MirrorWorkTest, RequestIsMirroredCachedAndAnnounced) {
    const std::string first = Pattern(123456, 1);
    const std::string second = Pattern(777, 2);
    upstream_.SetFile("/one.bin", first);
    upstream_.SetFile("/two.bin", second);
    Queue(21, RequestText(
                  21, {{upstream_.URL("/one.bin"), "sha1:" + Sha1(first)}, {upstream_.URL("/two.bin"), "sha1:null"}}));
    RunUntilSettled(21);
    // On failure the message shows the text of the "failed" file, which holds the reason.
    ASSERT_EQ(ReadAll(folders_.Action(21, "0")), "A") << ReadAll(folders_.Action(21, "failed"));
    EXPECT_EQ(announced_, std::vector<std::uint32_t>{21});
    EXPECT_TRUE(ReadAll(folders_.Cache(Sha1(first))) == first);
    // The second item was requested with "sha1:null", yet it is cached under the hash of the bytes
    // that arrived.
    EXPECT_TRUE(ReadAll(folders_.Cache(Sha1(second))) == second);
    // The marker's name carries the item's position, counted from 1, and its hash; the first item
    // therefore gives "sha1_1_" plus its hash.
    EXPECT_TRUE(Exists(folders_.Action(21, "sha1_1_" + Sha1(first))));
    EXPECT_TRUE(Exists(folders_.Action(21, "dl_21")));
    EXPECT_FALSE(Exists(folders_.InboxFile("dl_21")));
    EXPECT_EQ(GetActionDownloadState(21, folders_.Store(), folders_.Inbox()), 2);

    // The restart copy goes once the action is there.
    work_.RunTurn();
    EXPECT_FALSE(Exists(folders_.InboxFile("rdl_21")));

    // A second action of the same file is served from the cache without a
    // download, even with every job slot taken.
    SetAgentNumber("VNTGather", "Download", "MaxDownloadJobs", "0");
    manager_.SetMaxJobs(0);
    const int requests = static_cast<int>(upstream_.Requests().size());
    // The .invalid domain is reserved and never resolves, so this action can finish only if the
    // file is found by its hash; the differing URL plays no part.
    Queue(22, RequestText(22, {{"http://elsewhere.invalid/one.bin", "sha1:" + Sha1(first)}}));
    work_.RunTurn();
    EXPECT_EQ(ReadAll(folders_.Action(22, "0")), "A");
    EXPECT_EQ(static_cast<int>(upstream_.Requests().size()), requests);
    EXPECT_EQ(announced_, (std::vector<std::uint32_t>{21, 22}));
    const ActionDownloadStatus status = BuildActionDownloadStatus(22, folders_.Store(), folders_.Inbox());
    EXPECT_EQ(status.state, kDownloadReady);
    ASSERT_EQ(status.downloads.size(), 1u);
    EXPECT_EQ(status.downloads[0].url, "http://elsewhere.invalid/one.bin");

    // With no slot free and a file missing, the request waits in the inbox.
    Queue(23, RequestText(23, {{upstream_.URL("/none"), "sha1:" + Sha1("nothing")}}));
    work_.RunTurn();
    EXPECT_TRUE(Exists(folders_.InboxFile("dl_23")));
    EXPECT_EQ(GetActionDownloadState(23, folders_.Store(), folders_.Inbox()), 3);

    // A "-" request removes the action.
    Queue(21, RequestText(21, {}, "-"));
    work_.RunTurn();
    EXPECT_FALSE(Exists(folders_.Action(21)));
    EXPECT_FALSE(Exists(folders_.InboxFile("dl_21")));
}

TEST_F(MirrorWorkTest, WrongHashFailsTheActionAndBadRequestsAreDropped) {
    upstream_.SetFile("/f", "the real bytes");
    // The expected hash belongs to other text than the server sends, so the download completes but
    // fails its check.
    Queue(31, RequestText(31, {{upstream_.URL("/f"), "sha1:" + Sha1("other bytes")}}));
    RunUntilSettled(31);
    EXPECT_EQ(ReadAll(folders_.Action(31, "failed")), "HttpRestartableHashMismatch");
    // Rejected bytes are not kept, not even under the hash they really have.
    EXPECT_FALSE(Exists(folders_.Cache(Sha1("the real bytes"))));
    EXPECT_TRUE(announced_.empty());
    EXPECT_EQ(GetActionDownloadState(31, folders_.Store(), folders_.Inbox()), 4);
    const ActionDownloadStatus failed = BuildActionDownloadStatus(31, folders_.Store(), folders_.Inbox());
    EXPECT_EQ(failed.errorText, "HttpRestartableHashMismatch");

    // A hash line that would name a file outside the cache never gets that far.
    WriteAll(folders_.Root().Path() + "/outside", "secret");
    Queue(32, "+\r\n32\r\nhttp://x/y\r\nsha1:../../../../outside\r\n");
    work_.RunTurn();
    EXPECT_FALSE(Exists(folders_.InboxFile("dl_32")));
    EXPECT_FALSE(Exists(folders_.Action(32)));
    EXPECT_EQ(ReadAll(folders_.Root().Path() + "/outside"), "secret");

    // An empty add request fails the action.
    Queue(33, "+\r\n33\r\n");
    // Unlike request 32, this file is well formed with zero items, so it gets an action folder
    // with a "failed" text instead of just vanishing.
    work_.RunTurn();
    EXPECT_EQ(ReadAll(folders_.Action(33, "failed")), "Unexpected empty download request.");
}

TEST_F(MirrorWorkTest, CutDownloadResumesInALaterTurn) {
    const std::string file = Pattern(400000, 9);
    upstream_.SetFile("/big", file);
    // The server breaks off at half of the 400000 bytes, which forces a second request for the
    // rest.
    upstream_.CutAfter("/big", 200000);
    // With 0 minutes the retry is due at once; a longer wait could outlast the 20 s of
    // RunUntilSettled.
    SetAgentNumber("VNTGather", "Download", "RetryMinutes", "0");
    Queue(41, RequestText(41, {{upstream_.URL("/big"), "sha1:" + Sha1(file)}}));
    RunUntilSettled(41);
    ASSERT_EQ(ReadAll(folders_.Action(41, "0")), "A");
    EXPECT_TRUE(ReadAll(folders_.Cache(Sha1(file))) == file);
    // Exactly two: the one that was cut and the one that finishes the file.
    EXPECT_EQ(upstream_.RequestCount("/big"), 2);
    const std::string resumed = upstream_.Requests().back();
    EXPECT_EQ(resumed.find("Range:bytes=0-"), std::string::npos) << resumed;
}

TEST_F(MirrorWorkTest, CacheChecksAndCleanUp) {
    const std::string content = "cached content";
    const std::string hash = Sha1(content);
    WriteAll(folders_.Store() + "/sha1/" + hash, content);
    // A damaged entry: the name is the hash of "x", the content is not.
    WriteAll(folders_.Store() + "/sha1/" + Sha1("x"), "not x");
    DownloadItemList items;
    items.Add(ConstData("u1"), ConstData(), ConstData("sha1:" + hash));
    items.Add(ConstData("u2"), ConstData(), ConstData("sha1:" + Sha1("x")));
    items.Add(ConstData("u3"), ConstData(), ConstData("sha1:null"));
    std::filesystem::create_directories(folders_.Action(50));
    FileWritingPath pending(FileLocation(folders_.Action(50, "pending")));
    // Of the three items only u1 is linked. The 2 stands for u2, whose cached file fails its
    // check, and u3, which has no hash to look up.
    EXPECT_EQ(LinkCachedFiles(&pending, FileLocation(folders_.Action(50)), items, folders_.Store(), true), 2u);
    // Closed here so that the content is on disk when it is read back below.
    pending.Close();
    EXPECT_TRUE(Exists(folders_.Action(50, "sha1_1_" + hash)));
    EXPECT_FALSE(Exists(folders_.Store() + "/sha1/" + Sha1("x")));
    const std::string log = ReadAll(folders_.Store() + "/cacheerror_" + Sha1("x"));
    EXPECT_NE(log.find(": Failed CheckHash for cached file " + Sha1("x") + ".  Deleting file from cache.\n"),
              std::string::npos)
        << log;
    // 0x0e is 14, the length of "cached content". The explicit length 12 is needed because the
    // text contains zero bytes, at which a plain literal would end.
    EXPECT_EQ(ReadAll(folders_.Action(50, "pending")), std::string("\x0e\0\0\0\0\0\0\0\0\0\0\0", 12));

    std::string upper = hash;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    WriteAll(folders_.Store() + "/sha1/" + upper, content);
    // The expected hash comes from the file's own name, and its letter case does not matter.
    EXPECT_TRUE(CheckHash(FileLocation(folders_.Store() + "/sha1/" + upper)));
    WriteAll(folders_.Store() + "/other/" + hash, content);
    // Same bytes and same name, but the folder is not "sha1", so the check fails: the folder's
    // name counts as well.
    EXPECT_FALSE(CheckHash(FileLocation(folders_.Store() + "/other/" + hash)));

    // Clean-up: limit 0 MB; files read within a day stay, the last file always.
    SetAgentNumber("VNTGather", "Download", "CacheLimitMB", "0");
    DownloadMirrorWork::CleanUpOldCacheFiles(folders_.Store());
    EXPECT_TRUE(Exists(folders_.Store() + "/sha1/" + hash));
    // Sets back only the access time, by 48 hours; UTIME_OMIT leaves the modification time alone.
    // That is enough to make the files removable, so clean-up goes by when a file was last read.
    for (const std::string folder : {"/sha1", "/other"}) {
        const std::string path = folders_.Store() + folder;
        ::timespec times[2] = {{std::chrono::duration_cast<std::chrono::seconds>(
                                    std::chrono::system_clock::now().time_since_epoch() - std::chrono::hours(48))
                                    .count(),
                                0},
                               {0, UTIME_OMIT}};
        for (const auto& entry : std::filesystem::directory_iterator(path))
            ::utimensat(AT_FDCWD, entry.path().c_str(), times, 0);
    }
    DownloadMirrorWork::CleanUpOldCacheFiles(folders_.Store());
    std::size_t left = 0;
    for (const std::string folder : {"/sha1", "/other"}) {
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folders_.Store() + folder))
            ++left;
    }
    // One file is left of both folders together, not one in each.
    EXPECT_EQ(left, 1u);
    EXPECT_TRUE(Exists(folders_.Action(50, "pending")));  // action folders are never touched
}

TEST_F(MirrorWorkTest, RemovalsOfOneTurnTakeTheCacheFilesOnlyTheyNamed) {
    // 31 and 32 mark the same file, 31 one of its own; of 33's files one is
    // also named by the request 34 is mirroring (its letters in the other
    // case), one by the request 35 has queued.
    const std::string shared = Sha1("shared"), own = Sha1("own"), named = Sha1("named"), queued = Sha1("queued");
    std::string upper = named;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Each file's content matches its name, so none of them can disappear for failing a hash
    // check.
    for (const std::string text : {"shared", "own", "named", "queued"}) WriteAll(folders_.Cache(Sha1(text)), text);
    // Builds a finished action by hand: a marker naming the cache file, and the "0" of a completed
    // download.
    const auto mark = [&](std::uint32_t id, int n, const std::string& hash) {
        WriteAll(folders_.Action(id, "sha1_" + std::to_string(n) + "_" + hash), "");
        WriteAll(folders_.Action(id, "0"), "A");
    };
    mark(31, 1, shared);
    mark(31, 2, own);
    mark(32, 1, shared);
    mark(33, 1, named);
    mark(33, 2, queued);
    // Action 34 has no marker yet; only the text of its request names the file, so the removal has
    // to read requests as well as markers.
    WriteAll(folders_.Action(34, "dl_34"), RequestText(34, {{"http://x/n", "sha1:" + upper}}));
    WriteAll(folders_.Action(34, "pending"), "");
    // 35 waits in the inbox: a file it needs is missing and no job may start.
    Queue(35, RequestText(35, {{"http://x/q", "sha1:" + queued}, {"http://x/m", "sha1:" + Sha1("missing")}}));
    manager_.SetMaxJobs(0);
    for (std::uint32_t id : {31, 32, 33}) Queue(id, RequestText(id, {}, "-"));
    // All three removals happen in this single turn. The shared file may go because both actions
    // that name it, 31 and 32, leave together.
    work_.RunTurn();
    for (std::uint32_t id : {31, 32, 33}) EXPECT_FALSE(Exists(folders_.Action(id))) << id;
    EXPECT_FALSE(Exists(folders_.Cache(shared)));
    EXPECT_FALSE(Exists(folders_.Cache(own)));
    EXPECT_TRUE(Exists(folders_.Cache(named)));
    EXPECT_TRUE(Exists(folders_.Cache(queued)));
    EXPECT_TRUE(Exists(folders_.Action(34, "dl_34")));
    EXPECT_TRUE(Exists(folders_.InboxFile("dl_35")));
}

TEST(MirrorFiles, AFileThatWillNotGoIsNamedInTheGatherLog) {
    MirrorFolders folders;
    const std::string stuck = folders.InboxFile("dl_77");
    // Writing a file below dl_77 turns that inbox entry into a folder with content, which the
    // delete cannot remove.
    WriteAll(stuck + "/inside", "a folder that is not empty cannot be deleted");
    // The failure must not surface as an exception; the log line is its only trace.
    mirror_files::DeleteQuietly(FileLocation(stuck));
    EXPECT_TRUE(Exists(stuck));
    const std::string log = ReadAll(folders.Root().Path() + "/Mirror Server/VNTGather.log");
    // The match ends after the code and colon, leaving the wording of the error text that follows
    // open.
    EXPECT_NE(log.find("ERROR: Unable to delete " + stuck + " (FileIOError, code 145: "), std::string::npos) << log;
}
