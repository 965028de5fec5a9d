#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "RootServer/Results/ResultsErrors.h"
#include "RootServer/Results/ResultsTestSupport.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/ReportSender/HandedBackReports.h"
#include "Sharewell/ReportSender/ReportSender.h"
#include "Sharewell/TestSupport/UndeletableFile.h"

namespace {

using namespace results_test;

// Polls the condition for up to 20 seconds.
template <class Condition>
bool Eventually(Condition condition) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
using FileMap = std::map<std::string, std::string>;

// Hands a report file back as the filling service does: never over a
// handed-back file of the same name (a post may be writing over it), deleted
// instead.
void HandBackOrDelete(const std::string& directory, const std::string& name) {
    const FileLocation file(directory + "/" + name);
    try {
        MoveFileNew(file, FileLocation(directory + "/" + HandedBackReportName(name)));
    } catch (const FileIOError&) {
        std::error_code ignored;
        std::filesystem::remove(file.GetSystemPath(), ignored);
    }
}

const std::string kNotPost =
    "Error: this script only accepts POST operations\r\n\r\nPostResults ISAPI\r\nVersion 7.0.9.110";
const std::string kTooLong = "Error: Content length exceeds maximum post length limit.\r\n";
const std::string kOverloaded = "Error: Overloaded buffer directory. Try again later.\r\n";

struct PostCase {
    const char* name;
    std::map<std::string, std::uint32_t> numbers;  // PostResults settings
    FileMap existing;                              // files in the buffer directory before
    const char* method;
    std::string body;
    std::string replyText;
    bool taken;
    FileMap after;                                       // the buffer directory afterwards
    std::map<std::string, std::uint32_t> ingestNumbers;  // ReportIngest settings
};

// Short test names in the test list.
void PrintTo(const PostCase& c, std::ostream* out) { *out << c.name; }

std::string Bytes(std::size_t count, char c = 'r') { return std::string(count, c); }

const std::string kBundle = MakeBundle({"first report", "second", "third one"});
const std::string kBadTagBundle = [] {
    std::string records = MakeRecords({"first report", "second"});
    records[MakeBundleRecordHead(12).size() + 12 + 5] = 'X';  // "PRFILE:" -> "PRFILX:"
    return MakeCompressed(records);
}();
const std::string kBadChecksumBundle = [] {
    std::string bundle = MakeBundle({"a", "b"});
    bundle[9] = static_cast<char>(bundle[9] ^ 0x40);
    return bundle;
}();
const std::string kInnerBundle = MakeBundle({"inner one", "inner two"});
const std::string kNestedBundle = MakeBundle({kInnerBundle});
const std::string kTwentyByteRecords = MakeRecords({"12345"});  // 15 + 5 = 20 decompressed bytes
const std::string kArchivedAtTheLongest = MakeBundle({Bytes(1000)});
const std::string kArchivedPastTheLongest = MakeBundle({Bytes(1001)});
const std::string kNestedPastTheLongest = MakeBundle({"a report", MakeBundle({Bytes(1001)})});
// Thirty copies of an archive of 65,000 bytes: some 150 bytes that inflate
// to 1.95 MB, far past what honest content does.
const std::string kSmallBomb = MakeBundle(std::vector<std::string>(30, MakeBundle({Bytes(65000, 'a')})));

std::vector<PostCase> PostCases() {
    const std::map<std::string, std::uint32_t> split = {{"SkipDecompressionFlag", 0}};
    return {
        {"GoodReport", {}, {}, "POST", "hello", "", true, {{Name(1), "hello"}}},
        {"LowerCasePost", {}, {}, "post", "hello", "", true, {{Name(1), "hello"}}},
        {"EmptyBody", {}, {}, "POST", "", kNotPost, false, {}},
        {"Get", {}, {}, "GET", "hello", kNotPost, false, {}},
        {"NoMethod", {}, {}, nullptr, "hello", kNotPost, false, {}},
        {"LengthAtLimit", {{"MaxPostLength", 10}}, {}, "POST", Bytes(10), "", true, {{Name(1), Bytes(10)}}},
        {"LengthOverLimit", {{"MaxPostLength", 10}}, {}, "POST", Bytes(11), kTooLong, false, {}},
        {"LengthNotChecked",
         {{"MaxPostLength", 10}, {"CheckPostLength", 0}},
         {},
         "POST",
         Bytes(11),
         "",
         true,
         {{Name(1), Bytes(11)}}},
        // "." and ".." count as entries, as the directory listing gives them,
        // and the post counts with its own file and bytes.
        {"CountUpToLimit",
         {{"BufferDirectoryMaxCount", 5}},
         {{"g", ""}, {"h", ""}},
         "POST",
         "x",
         "",
         true,
         {{"g", ""}, {"h", ""}, {Name(1), "x"}}},
        {"CountOverLimit",
         {{"BufferDirectoryMaxCount", 5}},
         {{"g", ""}, {"h", ""}, {"i", ""}},
         "POST",
         "x",
         kOverloaded,
         false,
         {{"g", ""}, {"h", ""}, {"i", ""}}},
        {"SizeUpToLimit",
         {{"BufferDirectoryMaxSize", 100}},
         {{"large", Bytes(99)}},
         "POST",
         "x",
         "",
         true,
         {{"large", Bytes(99)}, {Name(1), "x"}}},
        {"SizeOverLimit",
         {{"BufferDirectoryMaxSize", 100}},
         {{"large", Bytes(100)}},
         "POST",
         "x",
         kOverloaded,
         false,
         {{"large", Bytes(100)}}},
        {"BundleStoredAsReceived", {}, {}, "POST", kBundle, "", true, {{Name(1), kBundle}}},
        {"BundleSplit",
         split,
         {},
         "POST",
         kBundle,
         "",
         true,
         {{Name(2), "first report"}, {Name(3), "second"}, {Name(4), "third one"}}},
        {"StoredBundleSplit",
         split,
         {},
         "POST",
         MakeBundle({"p", "q"}, CompressedFileWriter::Mode::Stored),
         "",
         true,
         {{Name(2), "p"}, {Name(3), "q"}}},
        // A bundle that fails to split is kept whole, and only whole.
        {"BadTagKeptWhole", split, {}, "POST", kBadTagBundle, "", true, {{Name(1), kBadTagBundle}}},
        {"BadChecksumKeptWhole", split, {}, "POST", kBadChecksumBundle, "", true, {{Name(1), kBadChecksumBundle}}},
        {"OneHashByte", split, {}, "POST", "#", "", true, {{Name(1), "#"}}},
        {"NotABundleWithHashes", split, {}, "POST", "##not compressed", "", true, {{Name(1), "##not compressed"}}},
        {"EmptyRecord", split, {}, "POST", MakeBundle({"a", ""}), "", true, {{Name(2), "a"}, {Name(3), ""}}},
        {"NestedBundle", split, {}, "POST", kNestedBundle, "", true, {{Name(3), "inner one"}, {Name(4), "inner two"}}},
        {"DecompressedAtLimit",
         {{"SkipDecompressionFlag", 0}, {"MaxCompressedSize", 20}},
         {},
         "POST",
         MakeCompressed(kTwentyByteRecords),
         "",
         true,
         {{Name(2), "12345"}}},
        {"DecompressedOverLimit",
         {{"SkipDecompressionFlag", 0}, {"MaxCompressedSize", 19}},
         {},
         "POST",
         MakeCompressed(kTwentyByteRecords),
         "",
         true,
         {{Name(1), MakeCompressed(kTwentyByteRecords)}}},
        {"DecompressedLimitOff",
         {{"SkipDecompressionFlag", 0}, {"MaxCompressedSize", 19}, {"CheckPostLength", 0}},
         {},
         "POST",
         MakeCompressed(kTwentyByteRecords),
         "",
         true,
         {{Name(2), "12345"}}},
        // An archive of a report longer than a post may be is refused as the
        // plain report is, at any level and whether it is split or stored,
        // where it was taken and its filling service dropped it.
        {"ArchivedReportUpToTheLongestPost",
         {{"MaxPostLength", 1000}},
         {},
         "POST",
         kArchivedAtTheLongest,
         "",
         true,
         {{Name(1), kArchivedAtTheLongest}}},
        {"ArchivedReportPastTheLongestPost",
         {{"MaxPostLength", 1000}},
         {},
         "POST",
         kArchivedPastTheLongest,
         kTooLong,
         false,
         {}},
        {"NestedReportPastTheLongestPost",
         {{"MaxPostLength", 1000}},
         {},
         "POST",
         kNestedPastTheLongest,
         kTooLong,
         false,
         {}},
        {"SplitReportPastTheLongestPost",
         {{"MaxPostLength", 1000}, {"SkipDecompressionFlag", 0}},
         {},
         "POST",
         kNestedPastTheLongest,
         kTooLong,
         false,
         {}},
        {"ArchivedReportLengthNotChecked",
         {{"MaxPostLength", 1000}, {"CheckPostLength", 0}},
         {},
         "POST",
         kArchivedPastTheLongest,
         "",
         true,
         {{Name(1), kArchivedPastTheLongest}}},
        // Content nested deeper than the filling service reads is refused
        // with a reply that says so; as deep is taken.
        {"NestedToTheDepth",
         {},
         {},
         "POST",
         kNestedBundle,
         "",
         true,
         {{Name(1), kNestedBundle}},
         {{"MaxMessageDepth", 2}}},
        {"NestedPastTheDepth",
         {},
         {},
         "POST",
         kNestedBundle,
         "Error: Archives nested deeper than the maximum message depth of 1.\r\n",
         false,
         {},
         {{"MaxMessageDepth", 1}}},
        // Neither a damaged archive nor one inflating past what honest
        // content does is refused for it: the filling service sets the one
        // aside and reads the other in its sender's turns.
        {"DamagedArchiveTaken", {}, {}, "POST", kBadChecksumBundle, "", true, {{Name(1), kBadChecksumBundle}}},
        {"BombTakenAsItIs", {}, {}, "POST", kSmallBomb, "", true, {{Name(1), kSmallBomb}}, {{"MaxMessageDepth", 2}}},
    };
}

class RootServerResultsPostTest : public ResultsFixture, public ::testing::WithParamInterface<PostCase> {};

TEST_P(RootServerResultsPostTest, ReplyAndFiles) {
    const PostCase& c = GetParam();
    for (const auto& [name, value] : c.numbers) SetPostResultsNumber(name.c_str(), value);
    for (const auto& [name, value] : c.ingestNumbers)
        ASSERT_TRUE(WriteConfigurationNumber(1, "Veroridira Dezovu", "ReportIngest", name.c_str(), value));
    std::filesystem::create_directories(bufferDirectory);
    for (const auto& [name, content] : c.existing)
        std::ofstream(bufferDirectory + "/" + name, std::ios::binary) << content;
    Start();

    // Small pieces as well, so that bodies arrive over several reads.
    const Reply reply = Post(c.body, c.method, 7);
    EXPECT_EQ(reply.statusLine, "HTTP/1.1 200");
    EXPECT_EQ(reply.body, c.replyText);
    EXPECT_EQ(reply.headers.at("x-vantrel-zazadivi-status"), c.taken ? "1" : "0");
    EXPECT_EQ(reply.headers.at("Content-Length"), std::to_string(c.replyText.size()));
    // A poster refused for an overloaded directory is told when to try again.
    const auto retry = reply.headers.find("Retry-After");
    EXPECT_EQ(retry != reply.headers.end() ? retry->second : "", c.replyText == kOverloaded ? "60" : "");
    EXPECT_EQ(Files(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, RootServerResultsPostTest, ::testing::ValuesIn(PostCases()),
                         [](const ::testing::TestParamInfo<PostCase>& param) { return std::string(param.param.name); });

using RootServerResultsBufferTest = ResultsFixture;

// Many posts finishing together: every one is stored and answered, and they
// share the flushes of the buffer directory.
TEST_F(RootServerResultsBufferTest, PostsFinishingTogetherShareDirectoryFlushes) {
    Start();
    constexpr int kThreads = 16;
    constexpr int kPostsEach = 25;
    std::atomic<int> taken{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&] {
            for (int i = 0; i < kPostsEach; ++i) {
                MemoryClient client("report");
                if (buffer->HandlePostResults(client, lock, "POST", 6, nullptr) &&
                    client.written.find("x-vantrel-zazadivi-status: 1") != std::string::npos)
                    ++taken;
            }
        });
    }
    for (std::thread& poster : posters) poster.join();
    EXPECT_EQ(taken, kThreads * kPostsEach);
    EXPECT_EQ(Files().size(), static_cast<std::size_t>(kThreads * kPostsEach));
    // A buffer directory in memory is never flushed: nothing there outlives
    // a power loss anyway.
    if (GroupDirectorySync().IsInMemory(FileLocation(bufferDirectory))) {
        EXPECT_EQ(buffer->GetDirectoryFlushCount(), 0u);
    } else {
        EXPECT_GE(buffer->GetDirectoryFlushCount(), 1u);
        EXPECT_LE(buffer->GetDirectoryFlushCount(), static_cast<std::uint64_t>(kThreads * kPostsEach));
    }
}

// Which directories count as in memory, and that a sync there flushes
// nothing while one on a disk flushes once per call.
TEST(RootServerGroupDirectorySync, FlushesOnlyDirectoriesOnADisk) {
    struct Medium {
        const char* base;
        bool inMemory;
    };
    for (const Medium& medium : {Medium{"/dev/shm", true}, Medium{"/proc", false}}) {
        if (!std::filesystem::is_directory(medium.base)) continue;
        GroupDirectorySync sync;
        EXPECT_EQ(sync.IsInMemory(FileLocation(medium.base)), medium.inMemory) << medium.base;
    }
    const test_support::TemporaryFolder memory("vnt-sync", "/dev/shm");
    GroupDirectorySync inMemory;
    inMemory.Sync(FileLocation(memory.Path()));
    EXPECT_EQ(inMemory.GetFlushCount(), 0u);
    const test_support::TemporaryFolder disk("vnt-sync", "/var/tmp");
    GroupDirectorySync onDisk;
    if (onDisk.IsInMemory(FileLocation(disk.Path()))) GTEST_SKIP() << "/var/tmp lives in memory here";
    onDisk.Sync(FileLocation(disk.Path()));
    onDisk.Sync(FileLocation(disk.Path()));
    EXPECT_EQ(onDisk.GetFlushCount(), 2u);
}

// Posts that arrive while a flush runs wait for it and then go together: one
// of them makes all their renames and flushes the directory once for them. A
// rename that fails fails its own post alone.
TEST(RootServerGroupDirectorySync, PostsArrivingDuringAFlushShareTheNextOne) {
    const test_support::TemporaryFolder disk("vnt-sync", "/var/tmp");
    const FileLocation directory(disk.Path());
    GroupDirectorySync sync;
    if (sync.IsInMemory(directory)) GTEST_SKIP() << "/var/tmp lives in memory here";
    constexpr int kPosts = 6;
    constexpr int kFailing = 3;
    const auto pending = [&disk](int post) { return disk.Path() + "/_" + std::to_string(post); };
    const auto final = [&disk](int post) { return disk.Path() + "/" + std::to_string(post); };
    for (int post = 0; post < kPosts; ++post) std::ofstream(pending(post)) << post;

    std::atomic<bool> firstEntered{false};
    std::atomic<bool> released{false};
    std::vector<std::thread::id> renamers(kPosts);
    std::vector<int> outcomes(kPosts, -1);  // 1: stored, 0: its failure came back
    const auto post = [&](int number) {
        try {
            sync.RenameAndSync(directory, [&, number] {
                renamers[number] = std::this_thread::get_id();
                if (number == 0) {
                    // The first flush is held until every other post waits.
                    firstEntered = true;
                    while (!released) std::this_thread::yield();
                }
                if (number == kFailing) throw FileMoveError();
                std::filesystem::rename(pending(number), final(number));
            });
            outcomes[number] = 1;
        } catch (const FileMoveError&) {
            outcomes[number] = 0;
        }
    };
    std::vector<std::thread> posters;
    posters.emplace_back(post, 0);
    ASSERT_TRUE(Eventually([&] { return firstEntered.load(); }));
    for (int number = 1; number < kPosts; ++number) posters.emplace_back(post, number);
    const bool allWaiting = Eventually([&] { return sync.GetWaitingCount() == kPosts - 1; });
    released = true;
    for (std::thread& poster : posters) poster.join();
    ASSERT_TRUE(allWaiting);

    EXPECT_EQ(sync.GetFlushCount(), 2u);
    for (int number = 1; number < kPosts; ++number) {
        // The posts that waited were renamed by one of them.
        EXPECT_EQ(renamers[number], renamers[1]) << number;
        EXPECT_EQ(outcomes[number], number == kFailing ? 0 : 1) << number;
        EXPECT_EQ(std::filesystem::exists(final(number)), number != kFailing) << number;
        EXPECT_EQ(std::filesystem::exists(pending(number)), number == kFailing) << number;
    }
    EXPECT_NE(renamers[1], renamers[0]);
    EXPECT_EQ(outcomes[0], 1);
    EXPECT_TRUE(std::filesystem::exists(final(0)));
}

TEST_F(RootServerResultsBufferTest, ReplyBytesAndLogLines) {
    Start();
    MemoryClient client("report");
    ASSERT_TRUE(buffer->HandlePostResults(client, lock, "POST", 6, nullptr));
    const std::string& written = client.written;
    ASSERT_EQ(written.rfind("HTTP/1.1 200\r\nDate: ", 0), 0u) << written;
    const std::size_t mime = written.find("MIME-Version");
    EXPECT_EQ(written.substr(mime),
              "MIME-Version: 1.0\r\nContent-Type: text/plain\r\nCache-Control: no-cache\r\nCache-Control: private\r\n"
              "Expires: 0\r\nPragma: no-cache\r\nContent-Length: 0\r\nx-vantrel-zazadivi-status: 1\r\n\r\n");
    EXPECT_EQ(client.reportedStatus, 200);

    // Refusals are logged, except the overload.
    Post("", "POST");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], kNotPost);

    // A reply that cannot be written reports it.
    MemoryClient gone("x");
    gone.failWrites = true;
    EXPECT_FALSE(buffer->HandlePostResults(gone, lock, "POST", 1, nullptr));
    EXPECT_EQ(gone.reportedStatus, 0);
    EXPECT_EQ(gone.reportedText, "Unable to WriteClient");
    // The report itself was stored all the same.
    EXPECT_EQ(Files().count(Name(2)), 1u);
}

TEST_F(RootServerResultsBufferTest, ReplyTextLimit) {
    MemoryClient client("");
    EXPECT_TRUE(SendPostResultsReply(std::string(8191, 'e'), client, 404, false));
    EXPECT_EQ(client.written.rfind("HTTP/1.1 404\r\n", 0), 0u);
    MemoryClient tooLarge("");
    EXPECT_FALSE(SendPostResultsReply(std::string(8192, 'e'), tooLarge, 200, false));
    EXPECT_EQ(tooLarge.reportedText, "Header block too large.");
    EXPECT_TRUE(tooLarge.written.empty());
    MemoryClient other("");
    SendPostResultsReply("x", other, 302, false);
    EXPECT_EQ(other.written.rfind("HTTP/1.1 500\r\n", 0), 0u);
}

TEST_F(RootServerResultsBufferTest, NumberingStartsAfterTheHighestNameOfBothDirectories) {
    const std::string copies = root.Path() + "/copies";
    std::filesystem::create_directories(bufferDirectory);
    std::filesystem::create_directories(copies);
    std::ofstream(bufferDirectory + "/" + Name(0xFFF)) << "old";
    std::ofstream(bufferDirectory + "/notes.txt") << "x";
    std::ofstream(copies + "/" + Name(0x1000)) << "old copy";
    SetPostResultsText("CarbonCopyPath", copies);
    Start();
    EXPECT_EQ(Post("new").headers.at("x-vantrel-zazadivi-status"), "1");
    EXPECT_EQ(Files().at(Name(0x1001)), "new");
    EXPECT_EQ(ReadDirectory(copies).at(Name(0x1001)), "new");
}

TEST_F(RootServerResultsBufferTest, FirstStartNumbersFromOne) {
    Start();
    Post("a");
    Post("b");
    EXPECT_EQ(Files(), (FileMap{{Name(1), "a"}, {Name(2), "b"}}));
}

TEST_F(RootServerResultsBufferTest, CarbonCopiesOfEverySplitRecord) {
    const std::string copies = root.Path() + "/copies";
    SetPostResultsText("CarbonCopyPath", copies);
    SetPostResultsNumber("SkipDecompressionFlag", 0);
    Start();
    const std::string bundle = MakeBundle({"one", "two"});
    Post(bundle);
    EXPECT_EQ(Files(), (FileMap{{Name(2), "one"}, {Name(3), "two"}}));
    // The copies hold the bundle as posted and each record.
    EXPECT_EQ(ReadDirectory(copies), (FileMap{{Name(1), bundle}, {Name(2), "one"}, {Name(3), "two"}}));
}

// Every stored file names its poster's address, a bundle's split records
// too, so that the filling service can bound what one sender costs it, and
// the agent a relay named for the post beside it; a post without an address
// names none, and one without an agent named no agent.
TEST_F(RootServerResultsBufferTest, StoredFilesNameTheirSenderAndTheAgentARelayNamed) {
    SetPostResultsNumber("SkipDecompressionFlag", 0);
    Start();
    const auto post = [this](const std::string& body, std::uint32_t address, std::uint32_t agent = 0) {
        MemoryClient client(body);
        ASSERT_TRUE(buffer->HandlePostResults(client, lock, "POST", static_cast<std::uint32_t>(body.size()), nullptr,
                                              address, agent));
    };
    post("plain report", 0x7F000205);
    post(MakeBundle({"one", MakeBundle({"inner"})}), 0x0A000001, 0x0A010203);
    post("no address", 0);
    const auto sender = [this](std::uint64_t number) {
        return ReadReportSender(FileLocation(bufferDirectory + "/" + Name(number)));
    };
    const auto agent = [this](std::uint64_t number) {
        return ReadReportAgent(FileLocation(bufferDirectory + "/" + Name(number)));
    };
    EXPECT_EQ(Files(),
              (FileMap{{Name(1), "plain report"}, {Name(3), "one"}, {Name(5), "inner"}, {Name(6), "no address"}}));
    EXPECT_EQ(sender(1), "127.0.2.5");
    EXPECT_EQ(sender(3), "10.0.0.1");
    EXPECT_EQ(sender(5), "10.0.0.1");
    EXPECT_EQ(sender(6), "");
    EXPECT_EQ(agent(1), "");
    EXPECT_EQ(agent(3), "10.1.2.3");
    EXPECT_EQ(agent(5), "10.1.2.3");
    EXPECT_EQ(agent(6), "");
    EXPECT_EQ(FormatReportSender(0xFFFFFFFF), "255.255.255.255");
}

// Posts write over the report files the filling service handed back before
// they create any: each file is then the new post alone (a short post over a
// long file leaves no tail), names the post's sender or none (and no agent of the file before), and takes a
// number above those in the handed-back names; handed-back files count as
// nothing waiting, neither in a walk nor as the counter follows them; and a
// handed-back file gone before a post that knew it was to write over it only
// makes that post create a file.
TEST_F(RootServerResultsBufferTest, HandedBackFilesAreWrittenOverWholeAndNotCounted) {
    std::filesystem::create_directories(bufferDirectory);
    const std::string longOne = bufferDirectory + "/" + HandedBackReportName(Name(0x40));
    const std::string shortOne = bufferDirectory + "/" + HandedBackReportName(Name(0x41));
    std::ofstream(longOne) << Bytes(5000, 'x');
    std::ofstream(shortOne) << Bytes(300, 'y');
    ASSERT_TRUE(WriteReportSender(FileLocation(longOne), "10.9.8.7"));
    ASSERT_TRUE(WriteReportSender(FileLocation(shortOne), "10.1.1.1"));
    ASSERT_TRUE(WriteReportAgent(FileLocation(longOne), "10.9.8.6"));
    ASSERT_TRUE(WriteReportAgent(FileLocation(shortOne), "10.1.1.2"));
    Start();
    ASSERT_FALSE(buffer->IsResultsBufferOverloaded());  // starts following
    BufferDirCounter walked;
    walked.Recount(FileLocation(bufferDirectory));
    for (const BufferDirCounter* numbers : {counter.get(), &walked}) {
        EXPECT_EQ(numbers->GetEntryCount(), 2u);  // "." and ".."
        EXPECT_EQ(numbers->GetTotalBytes(), 0u);
        EXPECT_EQ(numbers->GetPendingCount(), 0u);
    }

    const auto post = [this](const std::string& body, std::uint32_t address) {
        MemoryClient client(body);
        ASSERT_TRUE(
            buffer->HandlePostResults(client, lock, "POST", static_cast<std::uint32_t>(body.size()), nullptr, address));
    };
    post("short", 0);
    post("a longer one", 0x7F000001);
    post("third", 0);  // none handed back is left
    EXPECT_EQ(Files(), (FileMap{{Name(0x42), "short"}, {Name(0x43), "a longer one"}, {Name(0x44), "third"}}));
    EXPECT_EQ(buffer->GetReusedFileCount(), 2u);
    const auto sender = [this](std::uint64_t number) {
        return ReadReportSender(FileLocation(bufferDirectory + "/" + Name(number)));
    };
    EXPECT_EQ(sender(0x42), "");
    EXPECT_EQ(sender(0x43), "127.0.0.1");
    EXPECT_EQ(sender(0x44), "");
    for (std::uint64_t number : {0x42u, 0x43u})
        EXPECT_EQ(ReadReportAgent(FileLocation(bufferDirectory + "/" + Name(number))), "") << number;
    EXPECT_TRUE(Eventually([this] { return counter->GetTotalBytes() == 22 && counter->GetEntryCount() == 5; }));

    // The filling service hands two of them back; one of those goes again
    // before the next post, which knew both.
    for (std::uint64_t number : {0x42u, 0x43u})
        std::filesystem::rename(bufferDirectory + "/" + Name(number),
                                bufferDirectory + "/" + HandedBackReportName(Name(number)));
    EXPECT_TRUE(Eventually([this] { return counter->GetTotalBytes() == 5 && counter->GetEntryCount() == 3; }));
    post("fourth", 0);  // over one, knowing both from their notifications
    const FileMap afterFourth = Files();
    ASSERT_EQ(afterFourth.size(), 3u);
    for (const auto& [name, content] : afterFourth)
        if (IsHandedBackReportName(name)) std::filesystem::remove(bufferDirectory + "/" + name);
    post("fifth", 0);
    EXPECT_EQ(Files(), (FileMap{{Name(0x44), "third"}, {Name(0x45), "fourth"}, {Name(0x46), "fifth"}}));
    EXPECT_EQ(buffer->GetReusedFileCount(), 3u);
    EXPECT_TRUE(Eventually([this] { return CounterMatchesDirectory(); }));
}

TEST_F(RootServerResultsBufferTest, CarbonCopyPathThatCannotBeCreatedFailsNothing) {
    std::filesystem::create_directories(root.Path());
    std::ofstream(root.Path() + "/plainfile") << "x";
    SetPostResultsText("CarbonCopyPath", root.Path() + "/plainfile/copies");
    Start();
    LogCapture critical({"critical"});
    EXPECT_EQ(Post("report").headers.at("x-vantrel-zazadivi-status"), "1");
    EXPECT_EQ(Files(), (FileMap{{Name(1), "report"}}));
    // The failure is survived, not hidden.
    EXPECT_TRUE(
        critical.HasLineStartingWith("Could not create the carbon copy folder " + root.Path() + "/plainfile/copies: "))
        << testing::PrintToString(critical.Lines());
}

TEST_F(RootServerResultsBufferTest, ShortBodyLeavesNothingAndUsesUpItsNumber) {
    const std::string copies = root.Path() + "/copies";
    SetPostResultsText("CarbonCopyPath", copies);
    Start();
    MemoryClient client("only part");
    buffer->HandlePostResults(client, lock, "POST", 100, nullptr);
    const Reply reply = ParseReply(client.written);
    EXPECT_EQ(reply.body, "Error: Unable to read posted data.\r\n");
    EXPECT_EQ(reply.headers.at("x-vantrel-zazadivi-status"), "0");
    EXPECT_TRUE(Files().empty());
    // The copy keeps what arrived, under its final name.
    EXPECT_EQ(ReadDirectory(copies), (FileMap{{Name(1), "only part"}}));
    Post("next");
    EXPECT_EQ(Files(), (FileMap{{Name(2), "next"}}));
}

TEST_F(RootServerResultsBufferTest, NotInitializedAndNotConfigured) {
    settings = std::make_unique<PostResultsSettings>();
    counter = std::make_unique<BufferDirCounter>();
    buffer = std::make_unique<ResultsBuffer>(*settings, *counter);
    Reply reply = Post("x");
    EXPECT_EQ(reply.body, "Error: unique file number not initialized\r\n\r\nPostResults ISAPI\r\nVersion 7.0.9.110");
    EXPECT_EQ(reply.headers.at("x-vantrel-zazadivi-status"), "0");

    // A buffer directory that cannot be created: not configured.
    std::ofstream(root.Path() + "/plainfile") << "x";
    SetText("Veroridira Dezovu", "ReportIngest", "BufferDir", root.Path() + "/plainfile/buffer");
    Start();
    EXPECT_FALSE(settings->IsConfigured());
    EXPECT_THROW(buffer->InitializeFileNumber(lock), ConfigurationUnavailableException);
    EXPECT_THROW(buffer->IsResultsBufferOverloaded(), ConfigurationUnavailableException);
    EXPECT_THROW(settings->GetBufferDirectory(), ConfigurationUnavailableException);
    EXPECT_FALSE(buffer->IsInitialized());
}

TEST_F(RootServerResultsBufferTest, SettingsDefaults) {
    PostResultsSettings defaults;
    EXPECT_TRUE(defaults.IsConfigured());
    EXPECT_EQ(defaults.GetBufferDirectory().str(), bufferDirectory);
    EXPECT_TRUE(defaults.SkipDecompression());
    EXPECT_TRUE(defaults.CheckPostLength());
    EXPECT_EQ(defaults.GetMaxPostLength(), 20971520u);
    EXPECT_EQ(defaults.GetMaxCompressedSize(), 20971520u);
    EXPECT_EQ(defaults.GetTimeoutSeconds(), 300u);
    EXPECT_EQ(PostResultsSettings::ReadBufferDirectoryMaxSize(), 1073741824u);
    EXPECT_GT(PostResultsSettings::ReadBufferDirectoryMaxSize(), 8u * PostResultsSettings::kDefaultMaxPostLength);
    EXPECT_EQ(PostResultsSettings::ReadBufferDirectoryMaxCount(), 100000u);
    EXPECT_EQ(PostResultsSettings::ReadOverloadRetrySeconds(), 60u);
    EXPECT_FALSE(defaults.ReadCarbonCopyPath().has_value());
    SetPostResultsText("CarbonCopyPath", "");
    EXPECT_FALSE(defaults.ReadCarbonCopyPath().has_value());
}

TEST_F(RootServerResultsBufferTest, StartRemovesUnfinishedReportFilesOnly) {
    std::filesystem::create_directories(bufferDirectory);
    std::ofstream(bufferDirectory + "/_" + Name(7)) << "half";
    std::ofstream(bufferDirectory + "/" + Name(6)) << "done";
    std::ofstream(bufferDirectory + "/_other") << "not ours";
    Start();
    EXPECT_EQ(buffer->GetRemovedUnfinishedCount(), 1u);
    EXPECT_EQ(Files(), (FileMap{{Name(6), "done"}, {"_other", "not ours"}}));
    Post("next");
    EXPECT_EQ(Files().at(Name(7)), "next");
}

TEST_F(RootServerResultsBufferTest, ExistingFinalNameFailsTheMoveAndKeepsTheUnderscoreFile) {
    Start();
    buffer->SetBeforeRenameHook([this] { std::ofstream(bufferDirectory + "/" + Name(1)) << "squatter"; });
    const Reply reply = Post("report");
    EXPECT_EQ(reply.body, "Error: class FileFoundError");
    EXPECT_EQ(reply.headers.at("x-vantrel-zazadivi-status"), "0");
    EXPECT_EQ(Files(), (FileMap{{Name(1), "squatter"}, {"_" + Name(1), "report"}}));
}

TEST_F(RootServerResultsBufferTest, RecordRenameFailureStoresTheBundleWhole) {
    SetPostResultsNumber("SkipDecompressionFlag", 0);
    Start();
    const std::string bundle = MakeBundle({"one", "two"});
    buffer->SetBeforeRenameHook([this] { std::ofstream(bufferDirectory + "/" + Name(3)) << "squatter"; });
    const Reply reply = Post(bundle);
    EXPECT_EQ(reply.headers.at("x-vantrel-zazadivi-status"), "1");
    EXPECT_EQ(Files(), (FileMap{{Name(1), bundle}, {Name(2), "one"}, {Name(3), "squatter"}}));
}

TEST_F(RootServerResultsBufferTest, ABundleThatCannotBeDeletedAfterTheSplitIsLoggedAndFailsNothing) {
    SetPostResultsNumber("SkipDecompressionFlag", 0);
    Start();
    const std::string bundle = MakeBundle({"one", "two"});
    const std::string bundlePath = bufferDirectory + "/_" + Name(1);
    std::unique_ptr<test_support::UndeletableFile> undeletable;
    buffer->SetBeforeRenameHook([&] { undeletable = std::make_unique<test_support::UndeletableFile>(bundlePath); });
    LogCapture critical({"critical"});
    EXPECT_EQ(Post(bundle).headers.at("x-vantrel-zazadivi-status"), "1");
    if (!undeletable->Holds()) GTEST_SKIP() << "no way to keep a file from being deleted here";
    undeletable.reset();
    EXPECT_EQ(Files(), (FileMap{{"_" + Name(1), bundle}, {Name(2), "one"}, {Name(3), "two"}}));
    EXPECT_TRUE(critical.HasLineStartingWith("Could not delete the report file " + bundlePath + ": "))
        << testing::PrintToString(critical.Lines());
}

TEST_F(RootServerResultsBufferTest, SplitRecordsAppearOnlyAfterTheWholeBundle) {
    SetPostResultsNumber("SkipDecompressionFlag", 0);
    Start();
    FileMap seen;
    buffer->SetBeforeRenameHook([&] { seen = Files(); });
    Post(MakeBundle({"one", "two"}));
    // Before the renames: every record under "_", the bundle still there.
    EXPECT_EQ(seen,
              (FileMap{{"_" + Name(2), "one"}, {"_" + Name(3), "two"}, {"_" + Name(1), MakeBundle({"one", "two"})}}));
    EXPECT_EQ(Files(), (FileMap{{Name(2), "one"}, {Name(3), "two"}}));
}

TEST_F(RootServerResultsBufferTest, NestedBundlesDeeperThanTheLimitAreStoredWhole) {
    SetPostResultsNumber("SkipDecompressionFlag", 0);
    // A filling service that reads them (at its default it reads fifteen
    // levels, and the post would be refused).
    ASSERT_TRUE(WriteConfigurationNumber(1, "Veroridira Dezovu", "ReportIngest", "MaxMessageDepth", 20));
    Start();
    std::string body = "leaf";
    for (int level = 0; level <= ResultsBuffer::kMaxBundleDepth; ++level) body = MakeBundle({body});
    Post(body);
    const FileMap files = Files();
    ASSERT_EQ(files.size(), 1u);
    // The innermost split stops at the limit: what remains is a bundle.
    EXPECT_EQ(files.begin()->second.substr(0, 7), "##SC001");
}

TEST_F(RootServerResultsBufferTest, DecompressionBudgetCoversAllNestedBundles) {
    SetPostResultsNumber("SkipDecompressionFlag", 0);
    SetPostResultsNumber("MaxCompressedSize", 100000);
    Start();
    // Each inner bundle expands to 60000 bytes; two of them exceed the budget
    // of the whole post, so the second is kept as it is.
    const std::string inner = MakeBundle({std::string(60000, 'z')});
    Post(MakeBundle({inner, inner}));
    const FileMap files = Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files.at(Name(3)), std::string(60000, 'z'));
    EXPECT_EQ(files.at(Name(4)), inner);
}

// The counter follows the directory as it changes (no walk after the first):
// the answer turns at the post that passes the limit and back as soon as the
// filling service takes files away.
TEST_F(RootServerResultsBufferTest, OverloadAnswerFollowsTheDirectoryAtOnce) {
    SetPostResultsNumber("BufferDirectoryMaxCount", 4);  // ".", ".." and two files
    Start();
    EXPECT_EQ(Post("a").headers.at("x-vantrel-zazadivi-status"), "1");
    EXPECT_EQ(Post("b").headers.at("x-vantrel-zazadivi-status"), "1");
    // Counted with its own file: the third does not go in.
    const auto refused = [this] { return Post("more").headers.at("x-vantrel-zazadivi-status") == "0"; };
    EXPECT_TRUE(Eventually(refused));
    EXPECT_TRUE(Eventually([this] { return counter->GetEntryCount() == Files().size() + 2; }));
    EXPECT_EQ(Files().size(), 2u);
    // The filling service takes two files away.
    for (const auto& [name, content] : Files()) {
        std::filesystem::remove(bufferDirectory + "/" + name);
        if (Files().size() <= 1) break;
    }
    EXPECT_TRUE(Eventually([this] { return counter->GetEntryCount() == Files().size() + 2; }));
    EXPECT_EQ(Post("again").headers.at("x-vantrel-zazadivi-status"), "1");
    EXPECT_EQ(counter->GetWalkCount(), 1u);
}

// The counter follows posts from many writers (plain reports and bundles
// split into records, whose sizes the writers tell it, some written over
// handed-back files), renames that fail, and a drain that deletes some files
// and hands others back meanwhile, and ends with the directory's own numbers
// and each sender's holding without walking it again.
TEST_F(RootServerResultsBufferTest, CounterStaysRightThroughPostsRenamesAndDeletes) {
    SetPostResultsNumber("SkipDecompressionFlag", 0);
    Start();
    ASSERT_FALSE(buffer->IsResultsBufferOverloaded());  // starts following
    // Every 7th post finds its final name taken by a squatter of another size.
    std::atomic<int> posts{0};
    // The drain hands back only the posts' files, as the filling service
    // does files the root server wrote and closed: a squatter's file may
    // still be open to its writer, whose bytes would land in a post written
    // over it.
    std::mutex squattersLock;
    std::set<std::string> squatters;
    buffer->SetBeforeRenameHook([&] {
        if (++posts % 7 != 0) return;
        const std::string name = Name(buffer->GetFileNumber(lock));
        {
            const std::lock_guard<std::mutex> hold(squattersLock);
            squatters.insert(name);
        }
        std::ofstream(bufferDirectory + "/" + name) << "a squatter's longer text";
    });
    std::atomic<bool> draining{true};
    std::thread drain([&] {
        while (draining) {
            std::error_code ignored;
            for (const auto& entry : std::filesystem::directory_iterator(bufferDirectory, ignored)) {
                const std::string name = entry.path().filename().string();
                if (name[0] == '_') continue;
                if (name.back() % 2 == 0)
                    std::filesystem::remove(entry.path(), ignored);
                else if (name.back() % 3 == 0 && [&] {
                             const std::lock_guard<std::mutex> hold(squattersLock);
                             return squatters.count(name) == 0;
                         }())
                    HandBackOrDelete(bufferDirectory, name);
            }
            std::this_thread::yield();  // the posters go first
        }
    });
    const std::string bundle = MakeBundle({"first record", "second", "the third record"});
    std::vector<std::thread> posters;
    for (int t = 0; t < 8; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < 30; ++i) {
                MemoryClient client((i + t) % 3 == 0 ? bundle : Bytes(100 + i * 7));
                buffer->HandlePostResults(client, lock, "POST", static_cast<std::uint32_t>(client.Size()), nullptr,
                                          0x0A000001 + static_cast<std::uint32_t>(t % 3));
            }
        });
    }
    for (std::thread& poster : posters) poster.join();
    draining = false;
    drain.join();
    EXPECT_TRUE(Eventually([this] { return CounterMatchesDirectory(); }))
        << counter->GetEntryCount() << " entries, " << counter->GetTotalBytes() << " bytes, "
        << counter->GetPendingCount() << " pending; the directory has " << [this] {
               BufferDirCounter walked;
               walked.Recount(FileLocation(bufferDirectory));
               return std::to_string(walked.GetEntryCount()) + " entries, " + std::to_string(walked.GetTotalBytes()) +
                      " bytes, " + std::to_string(walked.GetPendingCount()) + " pending";
           }();
    // What each sender holds is what a walk of the files' senders finds
    // (the squatters' files name none), the posts under way all gone.
    BufferDirCounter walked;
    walked.StartFollowing(FileLocation(bufferDirectory));
    for (std::uint32_t sender = 0x0A000001; sender <= 0x0A000003; ++sender) {
        EXPECT_EQ(counter->GetSenderHolding(sender).files, walked.GetSenderHolding(sender).files) << sender;
        EXPECT_EQ(counter->GetSenderHolding(sender).bytes, walked.GetSenderHolding(sender).bytes) << sender;
    }
    EXPECT_EQ(counter->GetSenderCount(), walked.GetSenderCount());
    EXPECT_EQ(counter->GetWalkCount(), 1u);
}

// The settings a post reads are read once per post, and a change of any of
// them counts from the next post on.
TEST_F(RootServerResultsBufferTest, SettingsChangesCountFromTheNextPost) {
    Start();
    EXPECT_EQ(Post("a").headers.at("x-vantrel-zazadivi-status"), "1");
    SetPostResultsNumber("BufferDirectoryMaxCount", 1);  // "." and ".." alone pass it
    EXPECT_EQ(Post("b").body, kOverloaded);
    SetPostResultsNumber("BufferDirectoryMaxCount", 100);
    ASSERT_TRUE(Eventually([this] { return counter->GetTotalBytes() == 1; }));  // "a" counted
    SetPostResultsNumber("BufferDirectoryMaxSize", 0);
    EXPECT_EQ(Post("c").body, kOverloaded);
    SetPostResultsNumber("BufferDirectoryMaxSize", 1000);
    const std::string copies = root.Path() + "/copies";
    SetPostResultsText("CarbonCopyPath", copies);
    EXPECT_EQ(Post("d").headers.at("x-vantrel-zazadivi-status"), "1");
    EXPECT_EQ(ReadDirectory(copies), (FileMap{{Name(2), "d"}}));
    EXPECT_EQ(Files(), (FileMap{{Name(1), "a"}, {Name(2), "d"}}));
}

// Whether the process holds the folder open (a walk of it lists it).
bool FolderOpen(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code failed;
        if (std::filesystem::read_symlink(entry.path(), failed) == folder) return true;
    }
    return false;
}

// A walk of the directory after lost notifications (here: the directory
// replaced by another, which its watch sees as moved away) reads every
// file's size and sender outside the lock the posts take: a post's look at
// the counter while the walk lists 20,000 files returns before the walk
// ends. Before, the walk held the lock, and every post waited for it.
TEST_F(RootServerResultsBufferTest, ARewalkListsTheDirectoryOutsideTheLockThePostsTake) {
    const std::string followed = bufferDirectory;
    const std::string other = root.Path() + "/other";
    std::filesystem::create_directories(followed);
    std::filesystem::create_directories(other);
    for (int file = 0; file < 20000; ++file) {
        const std::string path = other + "/" + Name(file + 1);
        std::ofstream(path) << "waiting report";
        ASSERT_TRUE(WriteReportSender(FileLocation(path), "10.1.0.1"));
    }
    BufferDirCounter numbers;
    const FileLocation directory(followed);
    numbers.StartFollowing(directory);
    const auto exchange = [&] {
        ASSERT_EQ(::renameat2(AT_FDCWD, other.c_str(), AT_FDCWD, followed.c_str(), RENAME_EXCHANGE), 0);
    };
    bool postedDuringTheWalk = false;
    for (int attempt = 0; attempt < 5 && !postedDuringTheWalk; ++attempt) {
        const std::uint64_t walks = numbers.GetWalkCount();
        exchange();  // the 20,000 files come in
        ASSERT_TRUE(Eventually([&] { return FolderOpen(followed) || numbers.GetWalkCount() > walks; }));
        if (numbers.GetWalkCount() == walks) {
            numbers.TakeHandedBackNames(directory);  // as a post does before it writes
            postedDuringTheWalk = numbers.GetWalkCount() == walks;
        }
        ASSERT_TRUE(Eventually([&] { return numbers.GetWalkCount() > walks; }));
        EXPECT_EQ(numbers.GetEntryCount(), 20002u);
        const std::uint64_t walked = numbers.GetWalkCount();
        exchange();  // and go again
        ASSERT_TRUE(Eventually([&] { return numbers.GetWalkCount() > walked; }));
    }
    EXPECT_TRUE(postedDuringTheWalk);
    EXPECT_EQ(numbers.GetEntryCount(), 2u);
}

TEST_F(RootServerResultsBufferTest, CounterCountsPendingNames) {
    std::filesystem::create_directories(bufferDirectory);
    std::ofstream(bufferDirectory + "/_a") << "12";
    std::ofstream(bufferDirectory + "/b") << "345";
    std::filesystem::create_directories(bufferDirectory + "/sub");
    BufferDirCounter counting;
    counting.Recount(FileLocation(bufferDirectory));
    EXPECT_EQ(counting.GetEntryCount(), 5u);
    EXPECT_EQ(counting.GetTotalBytes(), 5u);
    EXPECT_EQ(counting.GetPendingCount(), 1u);
    EXPECT_FALSE(counting.IsOverloaded(FileLocation(bufferDirectory), 5, 5));
    EXPECT_TRUE(counting.IsOverloaded(FileLocation(bufferDirectory), 4, 5));
    EXPECT_TRUE(counting.IsOverloaded(FileLocation(bufferDirectory), 5, 4));
}

// A counter of subfolders' files (the published uploads) follows files
// arriving in folders made after it started, moved in from the directory
// itself, and gone with their folder; reservations hold their bytes against
// the limit until released.
TEST_F(RootServerResultsBufferTest, SubfolderCounterFollowsFilesOneLevelDownAndHoldsReservations) {
    const FileLocation directory(bufferDirectory);
    std::filesystem::create_directories(bufferDirectory + "/old");
    std::ofstream(bufferDirectory + "/old/page") << "1234";
    BufferDirCounter counting(true);
    EXPECT_FALSE(counting.IsOverloaded(directory, 100, 100));
    EXPECT_EQ(counting.GetEntryCount(), 4u);  // ".", "..", the folder and its file
    EXPECT_EQ(counting.GetTotalBytes(), 4u);

    std::filesystem::create_directories(bufferDirectory + "/new");
    std::ofstream(bufferDirectory + "/_partial") << "567890";
    std::filesystem::rename(bufferDirectory + "/_partial", bufferDirectory + "/new/page");
    std::ofstream(bufferDirectory + "/new/other") << "ab";
    EXPECT_TRUE(Eventually([&] { return counting.GetTotalBytes() == 12 && counting.GetEntryCount() == 7; }))
        << counting.GetTotalBytes() << " " << counting.GetEntryCount();

    std::filesystem::remove_all(bufferDirectory + "/old");
    EXPECT_TRUE(Eventually([&] { return counting.GetTotalBytes() == 8 && counting.GetEntryCount() == 5; }));

    // 8 bytes held: 2 more fit within 10, then nothing until they go.
    ASSERT_TRUE(counting.TryReserve(directory, 2, 10));
    {
        const BufferReservation held(counting, 2);
        EXPECT_FALSE(counting.TryReserve(directory, 1, 10));
    }
    EXPECT_TRUE(counting.TryReserve(directory, 2, 10));
    counting.ReleaseReservation(2);
    // A writer's word for a file it has just closed counts at once.
    std::ofstream(bufferDirectory + "/_more") << "xy";
    counting.NoteFileSize(directory, "_more", 2);
    EXPECT_EQ(counting.GetTotalBytes(), 10u);
    EXPECT_EQ(counting.GetPendingCount(), 1u);
    EXPECT_FALSE(counting.TryReserve(directory, 1, 10));
}

}  // namespace
