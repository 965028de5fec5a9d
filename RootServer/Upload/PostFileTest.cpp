/*
 * Tests the upload entry by calling HandlePostFile directly with a scripted client and comparing
 * the reply with the files left on disk. The first fixture gives each test an installation root of
 * its own, so stored files and settings of one test do not reach another; Post sends one request
 * and hands back the client that holds the reply. The second fixture adds the building of
 * archives, whose upload ends in unpacking into a computer's folder. Tests that depend on the
 * buffer folder's directory counter plant their files first and then make it recount.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "RootServer/Archive/ArchiveWriter.h"
#include "RootServer/Results/BufferDirCounter.h"
#include "RootServer/Upload/PostFile.h"
#include "RootServer/Upload/UploadPaths.h"
#include "RootServer/Upload/UploadSettings.h"
#include "RootServer/Upload/UploadTestSupport.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "Sharewell/Settings/Configuration.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"

namespace {

using namespace upload_test;
namespace fs = std::filesystem;

const std::string kPostFileURL = "/cgi-bin/vivazododuvo/PostFile.exe";

class RootServerPostFileTest : public ::testing::Test {
protected:
    // Only the cache folder is made here. The buffer and uploads folders are left absent, which
    // lets a test prove by their absence that a refused request touched nothing.
    void SetUp() override {
        root_ = fs::path(installation_.Path());
        hashFolder_ = root_ / "VNT Server/UploadManagerData/BufferDir/sha1";
        uploads_ = root_ / "wwwroot/Uploads";
        cache_ = root_ / "cache";
        fs::create_directories(cache_ / "sha1");
        ASSERT_TRUE(WriteConfigurationString(1, "Veroridira Dezovu", "GatherService", "DownloadContentLocation",
                                             ConstData(cache_.string())));
    }

    // Values go in as given, so a test that wants a slash or a space in a name writes it
    // percent-encoded. An empty webName leaves the parameter out, which makes it an upload that is
    // not published.
    static std::string URL(const std::string& sha1, const std::string& range, const std::string& webName = "") {
        std::string url = kPostFileURL + "?sha1=" + sha1 + "&range=" + range;
        return webName.empty() ? url : url + "&wwwname=" + webName;
    }

    // One POST; returns the client with the reply.
    StringClient Post(const std::string& url, const std::string& body, std::size_t breakAfter = std::string::npos,
                      const char* method = "POST") {
        // breakAfter is the number of body bytes the client delivers before the connection counts
        // as lost; npos means it does not break.
        StringClient client(body, breakAfter);
        EXPECT_TRUE(HandlePostFile(client, method, Stringy(url), log_));
        return client;
    }

    // The end is inclusive: the first 100 bytes of 250 are Range(0, 99, 250).
    static std::string Range(std::size_t start, std::size_t end, std::size_t total) {
        return std::to_string(start) + "," + std::to_string(end) + "," + std::to_string(total);
    }

    // A file that cannot be opened reads as an empty string, so comparing with non-empty content
    // also proves that the file exists.
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Write(const fs::path& path, const std::string& content) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    // The two zeros are the rate and chunk size that these tests see without settings for them;
    // the test that sets them spells out the header.
    static std::string Success(std::uint64_t size) { return "Success=" + std::to_string(size) + ",0,0"; }

    TemporaryInstallationRoot installation_;
    RecordingLog log_;
    fs::path root_, hashFolder_, uploads_, cache_;
};

// A range that covers the file completes it at once, so the bytes stand under the bare hash and
// neither the "_" partial file nor the "dir" unpacking folder is left.
TEST_F(RootServerPostFileTest, WholeFileInOnePost) {
    const std::string data = Pattern(100);
    const StringClient reply = Post(URL(SHA1Hex(data), "0,99,100"), data);
    EXPECT_EQ(reply.ResultHeader(), Success(100));
    EXPECT_EQ(reply.ReplyBody(), "Success: 100,0,0\r\n");
    EXPECT_NE(reply.Output().find("x-vantrel-zazadivi-status: 1"), std::string::npos);
    // No upload manager and no archive: the unpacking fails and the file stays.
    EXPECT_EQ(Read(hashFolder_ / SHA1Hex(data)), data);
    EXPECT_FALSE(fs::exists(hashFolder_ / ("_" + SHA1Hex(data))));
    EXPECT_FALSE(fs::exists(hashFolder_ / ("dir" + SHA1Hex(data))));
}

TEST_F(RootServerPostFileTest, OneByteFile) {
    EXPECT_EQ(Post(URL(SHA1Hex("x"), "0,0,1"), "x").ResultHeader(), Success(1));
    EXPECT_EQ(Read(hashFolder_ / SHA1Hex("x")), "x");
}

TEST_F(RootServerPostFileTest, BrokenUploadResumesWhereTheServerStands) {
    const std::string data = Pattern(250);
    const std::string sha1 = SHA1Hex(data);
    // The connection drops after 60 of 100 bytes: an error, the bytes stay.
    const StringClient broken = Post(URL(sha1, Range(0, 99, 250)), data.substr(0, 100), 60);
    EXPECT_EQ(broken.ResultHeader(), "");
    EXPECT_EQ(broken.ReplyBody(),
              "\r\nError: Failed to read data from client (probably the connection was lost).\n\r\n");
    EXPECT_EQ(fs::file_size(hashFolder_ / ("_" + sha1)), 60u);
    // Sending the same range again writes nothing and tells where to resume.
    EXPECT_EQ(Post(URL(sha1, Range(0, 99, 250)), data.substr(0, 100)).ResultHeader(), Success(60));
    // So does a range that starts beyond the partial file.
    EXPECT_EQ(Post(URL(sha1, Range(100, 249, 250)), data.substr(100)).ResultHeader(), Success(60));
    EXPECT_EQ(fs::file_size(hashFolder_ / ("_" + sha1)), 60u);
    // From the held 60, bytes 60 to 149 are 90 more and make 150; the last 100 complete the 250,
    // and the file then stands under its hash without the "_" prefix.
    EXPECT_EQ(Post(URL(sha1, Range(60, 149, 250)), data.substr(60, 90)).ResultHeader(), Success(150));
    EXPECT_EQ(Post(URL(sha1, Range(150, 249, 250)), data.substr(150)).ResultHeader(), Success(250));
    EXPECT_EQ(Read(hashFolder_ / sha1), data);
    EXPECT_FALSE(fs::exists(hashFolder_ / ("_" + sha1)));
}

// Here the connection is not broken off by the client; the body merely ends 30 bytes short of the
// announced 50. The 20 bytes received are kept in the partial file.
TEST_F(RootServerPostFileTest, BodyEndingBeforeItsRangeIsALostConnection) {
    const std::string data = Pattern(50);
    const StringClient reply = Post(URL(SHA1Hex(data), "0,49,50"), data.substr(0, 20));
    EXPECT_EQ(reply.ResultHeader(), "");
    EXPECT_EQ(fs::file_size(hashFolder_ / ("_" + SHA1Hex(data))), 20u);
}

// The range announces 10 bytes and the body has 40. The first 10 stay in the partial file although
// the reply is an error.
TEST_F(RootServerPostFileTest, ClientSendingMoreThanItsRangeIsRefusedAndExtraBytesAreNotStored) {
    const std::string data = Pattern(40);
    const StringClient reply = Post(URL(SHA1Hex(data), "0,9,40"), data);
    EXPECT_EQ(reply.ReplyBody(), "\r\nError: Client sent more data than it said it would.\n\r\n");
    EXPECT_EQ(Read(hashFolder_ / ("_" + SHA1Hex(data))), data.substr(0, 10));
}

TEST_F(RootServerPostFileTest, MismatchedHashIsAFailureAndTheBytesAreDropped) {
    const std::string data = Pattern(30);
    const std::string wrong = SHA1Hex("something else");
    const StringClient reply = Post(URL(wrong, "0,29,30"), data);
    EXPECT_EQ(reply.ResultHeader(), "");
    EXPECT_EQ(reply.ReplyBody(), "\r\nError: SHA1 check failed.\r\n");
    // The whole list is compared, so this must stand before the second upload, whose failure is
    // logged too.
    EXPECT_EQ(log_.lines, std::vector<std::string>{"\r\nError: SHA1 check failed.\r\n"});
    EXPECT_FALSE(fs::exists(hashFolder_ / ("_" + wrong)));
    EXPECT_FALSE(fs::exists(hashFolder_ / wrong));

    const StringClient published = Post(URL(wrong, "0,29,30", "page.txt"), data);
    EXPECT_EQ(published.ReplyBody(), "\r\nError: SHA1 check failed.\r\n");
    EXPECT_FALSE(fs::exists(uploads_ / ("_" + wrong)));
    EXPECT_FALSE(fs::exists(uploads_ / wrong));
    // The upload can start over from the first byte.
    const std::string right = SHA1Hex(data);
    EXPECT_EQ(Post(URL(right, "0,29,30", "page.txt"), data).ResultHeader(), Success(30));
}

TEST_F(RootServerPostFileTest, MalformedRequestsAreRefusedBeforeAnyFileIsTouched) {
    const std::string sha1 = SHA1Hex("abc");
    // Each entry satisfies the checks that come before the one it aims at, because the first
    // failing check decides the reply. The name "..%2f..%2fetc" holds both ".." and a slash and is
    // answered for "..". The total 4294967296 is 2^32, which would be 0 if it were cut to 32 bits.
    const struct {
        std::string url;
        const char* method;
        std::string reply;
    } cases[] = {
        {URL(sha1, "0,2,3"), "GET", "\r\nError: this script only accepts POST operations\r\n"},
        {kPostFileURL, "POST", "\r\nError: no query parameters specified -- no hash value specified\r\n"},
        {URL(sha1, "0"), "POST", "\r\nError: invalid range specification (first comma not found)\r\n"},
        {URL(sha1, "0,9"), "POST", "\r\nError: invalid range specification (second comma not found)\r\n"},
        {kPostFileURL + "?range=0,2,3", "POST", "\r\nError: no hash value specified\r\n"},
        {URL(sha1, "0,2,3", "..%2f..%2fetc"), "POST",
         "\r\nError: the filename contained '..' which is not allowed.\r\n"},
        {URL(sha1, "0,2,3", "a%2fb"), "POST",
         "\r\nError: the filename contained the '/' character which is not allowed.\r\n"},
        {URL(sha1, "0,2,3", "a%5cb"), "POST",
         "\r\nError: the filename contained the '\\' character which is not allowed.\r\n"},
        {URL(sha1, "0,2,3", "C%3aevil"), "POST",
         "\r\nError: the filename contained the ':' character which is not allowed.\r\n"},
        {URL(sha1, "0,2,3", "."), "POST", "\r\nError: the filename is not a plain file name.\r\n"},
        {URL(sha1, "0,2,3", "a%00b"), "POST", "\r\nError: the filename is not a plain file name.\r\n"},
        {URL("ab.cd", "0,2,3"), "POST",
         "\r\nError: the hash value contained the '.' character which is not allowed.\r\n"},
        {URL("%2fetc", "0,2,3"), "POST",
         "\r\nError: the hash value contained the '/' character which is not allowed.\r\n"},
        {URL("a%5cb", "0,2,3"), "POST",
         "\r\nError: the hash value contained the '\\' character which is not allowed.\r\n"},
        {URL("c:x", "0,2,3"), "POST",
         "\r\nError: the hash value contained the ':' character which is not allowed.\r\n"},
        {URL("a%0ab", "0,2,3"), "POST",
         "\r\nError: the hash value contained a control character which is not allowed.\r\n"},
        {URL(sha1, "0,9,0"), "POST",
         "\r\nError: total size of file cannot be 0 (possibly invalid or missing range value)\r\n"},
        {URL(sha1, "5,4,10"), "POST", "\r\nError: invalid range value (start > end)\r\n"},
        {URL(sha1, "0,10,10"), "POST", "\r\nError: invalid range value (end beyond the total size)\r\n"},
        {URL(sha1, "0,2,-1"), "POST", "\r\nError: the file is larger than the upload limit.\r\n"},
        {URL(sha1, "0,2,4294967296"), "POST", "\r\nError: the file is larger than the upload limit.\r\n"},
    };
    for (const auto& c : cases) {
        const StringClient reply = Post(c.url, "abc", std::string::npos, c.method);
        EXPECT_EQ(reply.ReplyBody(), c.reply) << c.url;
        EXPECT_EQ(reply.ResultHeader(), "") << c.url;
    }
    // A stored upload would make one of these folders; their absence shows that the refusals came
    // before the storing step.
    EXPECT_FALSE(fs::exists(root_ / "VNT Server"));
    EXPECT_FALSE(fs::exists(root_ / "wwwroot"));
}

// A partial upload never grows past its announced size, and the announced
// size never past the limit, also for an upload that was resumed.
TEST_F(RootServerPostFileTest, PartialUploadStaysWithinItsLimit) {
    ASSERT_TRUE(WriteConfigurationNumber(2, "VNTRelay", "PostFile", "MaxFileSize", 100));
    const std::string content(100, 'q');
    const std::string sha1 = SHA1Hex(content);
    EXPECT_EQ(Post(URL(sha1, Range(0, 49, 100)), content.substr(0, 50)).ResultHeader(), Success(50));
    // With the limit at 100, the first range announces a total of 150 and fails on the limit,
    // while the other two end at or past their total of 100.
    for (const std::string& range : {Range(50, 149, 150), Range(50, 100, 100), Range(50, 1000000, 100)}) {
        const StringClient refused = Post(URL(sha1, range), std::string(100, 'q'));
        EXPECT_EQ(refused.ResultHeader(), "") << range;
    }
    EXPECT_EQ(fs::file_size(hashFolder_ / ("_" + sha1)), 50u);
    EXPECT_EQ(Post(URL(sha1, Range(50, 99, 100)), content.substr(50)).ResultHeader(), Success(100));
}

TEST_F(RootServerPostFileTest, RateIsSharedAmongUploadsUnderWay) {
    ASSERT_TRUE(WriteConfigurationNumber(2, "VNTRelay", "PostFile", "ThrottleKBPS", 100));
    ASSERT_TRUE(WriteConfigurationNumber(2, "VNTRelay", "PostFile", "ChunkSize", 4096));
    for (const char* name : {"_a", "_b", "_c", "done"}) {
        Write(hashFolder_ / name, "x");
    }
    // The files were written behind the counter's back, so it has to count the folder again before
    // the rate is asked for.
    UploadBufferDirCounter().Recount(FileLocation(hashFolder_.string()));
    // 100 KB per second are 102400 bytes, and the expected 25600 is a quarter of that.
    EXPECT_EQ(GetUploadRate(), 25600u);
    const std::string data = "abc";
    EXPECT_EQ(Post(URL(SHA1Hex(data), "0,2,3"), data).ResultHeader(), "Success=3,25600,4096");
}

TEST_F(RootServerPostFileTest, OverloadedBufferRefusesNewUploadsButNotResumedOnes) {
    ASSERT_TRUE(WriteConfigurationNumber(2, "VNTRelay", "UploadManager", "BufferDirectoryMaxCount", 1));
    const std::string data = Pattern(20);
    const std::string sha1 = SHA1Hex(data);
    // The folder gets two entries against a limit of 1, so a new upload is refused. The one with 5
    // bytes already there may go on with bytes 5 to 19.
    Write(hashFolder_ / ("_" + sha1), data.substr(0, 5));
    Write(hashFolder_ / "other", "o");
    UploadBufferDirCounter().Recount(FileLocation(hashFolder_.string()));

    const StringClient refused = Post(URL(SHA1Hex("new"), "0,2,3"), "new");
    EXPECT_EQ(refused.ReplyBody(), "Error: Overloaded buffer directory. Try again later.\r\n");
    EXPECT_EQ(refused.ResultHeader(), "");
    EXPECT_EQ(Post(URL(sha1, Range(5, 19, 20)), data.substr(5)).ResultHeader(), Success(20));
}

// The name is decoded from "report%20one.txt", and the file goes into a folder named after its
// hash, so equal web names with different content do not collide.
TEST_F(RootServerPostFileTest, PublishedUploadLandsUnderItsWebNameAndInTheCache) {
    const std::string data = Pattern(64);
    const std::string sha1 = SHA1Hex(data);
    EXPECT_EQ(Post(URL(sha1, "0,63,64", "report%20one.txt"), data).ResultHeader(), Success(64));
    EXPECT_EQ(Read(uploads_ / sha1 / "report one.txt"), data);
    EXPECT_EQ(Read(cache_ / "sha1" / sha1), data);
    EXPECT_FALSE(fs::exists(uploads_ / ("_" + sha1)));
    // Publishing again replaces the earlier file.
    EXPECT_EQ(Post(URL(sha1, "0,63,64", "report%20one.txt"), data).ResultHeader(), Success(64));
    EXPECT_EQ(Read(uploads_ / sha1 / "report one.txt"), data);
}

// The planted link has the very name the upload would get. Writing through it would change
// server.conf, so that file's content is checked as well as the reply.
TEST_F(RootServerPostFileTest, PublicationNeverReplacesWhatALinkPointsTo) {
    const std::string data = Pattern(16);
    const std::string sha1 = SHA1Hex(data);
    Write(root_ / "server.conf", "keep");
    fs::create_directories(uploads_ / sha1);
    fs::create_symlink(root_ / "server.conf", uploads_ / sha1 / "page.txt");
    const StringClient reply = Post(URL(sha1, "0,15,16", "page.txt"), data);
    EXPECT_EQ(reply.ResultHeader(), "");
    EXPECT_EQ(reply.ReplyBody(), "\r\nError: the published file would replace a file outside the upload folder.\r\n");
    EXPECT_EQ(Read(root_ / "server.conf"), "keep");

    // A linked hash folder is refused too.
    const std::string other = Pattern(17);
    const std::string otherSha1 = SHA1Hex(other);
    fs::create_directories(root_ / "elsewhere");
    // The link now stands one level higher, in place of the folder named after the hash, and x.txt
    // would land in its target if it were followed.
    fs::create_directory_symlink(root_ / "elsewhere", uploads_ / otherSha1);
    EXPECT_EQ(Post(URL(otherSha1, "0,16,17", "x.txt"), other).ResultHeader(), "");
    EXPECT_FALSE(fs::exists(root_ / "elsewhere" / "x.txt"));
}

// An archive of one computer's files as an agent uploads it.
class RootServerComputerArchiveTest : public RootServerPostFileTest {
protected:
    // The index names the files in listed, independently of those packed, so a test can pack a
    // file that the index leaves out. The unique ID in the index head decides the folder the files
    // are unpacked into.
    std::string MakeArchive(const std::string& uniqueID, const std::vector<std::pair<std::string, std::string>>& files,
                            const std::vector<std::string>& listed) {
        const fs::path source = root_ / "source";
        fs::create_directories(source);
        std::string index =
            "MIME-Version: 1.0\r\nContent-Type: multipart/x-directory2; boundary = \"bnd\"\r\nUnique-ID: " + uniqueID +
            "\r\n\r\n\r\n";
        for (const std::string& name : listed) {
            index += "--bnd\r\n\r\nName: " + name + "\r\nType: FILE\r\n\r\n\r\n";
        }
        index += "--bnd--\r\n";
        Write(source / "Index.txt", index);
        const fs::path archive = root_ / "upload.arc";
        {
            // The block ends the lives of writer and target before the archive is read back below.
            FileWritingPath target(FileLocation(archive.string()));
            ArchiveWriter writer(target);
            writer.AddEntry(FileLocation((source / "Index.txt").string()), "Index.txt", Instant(0));
            int count = 0;
            for (const auto& [name, content] : files) {
                // On disk the sources are f0, f1 and so on; the given name is used only inside the
                // archive, so one like "../../../../escape.txt" cannot write outside the source
                // folder here.
                const fs::path file = source / ("f" + std::to_string(count++));
                Write(file, content);
                writer.AddEntry(FileLocation(file.string()), name.c_str(), Instant(0));
            }
            writer.Finish();
        }
        return Read(archive);
    }

    // The archive must not be empty, as size() - 1 would wrap around. Success is expected even for
    // data that cannot be unpacked, since the reply tells the size held.
    void Upload(const std::string& archive) {
        EXPECT_EQ(Post(URL(SHA1Hex(archive), Range(0, archive.size() - 1, archive.size())), archive).ResultHeader(),
                  Success(archive.size()));
    }
};

TEST_F(RootServerComputerArchiveTest, ArchiveUnpacksIntoItsComputersFolder) {
    const fs::path folder = hashFolder_ / "34" / "1234";
    // old.txt is not in the index and must go, while Archive.dat and the name starting with "_"
    // survive the unpacking.
    Write(folder / "old.txt", "stale");
    Write(folder / "Archive.dat", "reserved");
    Write(folder / "_partial", "reserved");
    const std::string archive = MakeArchive("1234", {{"a.txt", "A"}, {"sub/b.txt", "B"}}, {"a.txt", "b.txt"});
    Upload(archive);
    EXPECT_EQ(Read(folder / "a.txt"), "A");
    // Packed as "sub/b.txt": the folder part is dropped, and the index lists the bare name.
    EXPECT_EQ(Read(folder / "b.txt"), "B");
    EXPECT_TRUE(fs::exists(folder / "Index.txt"));
    EXPECT_FALSE(fs::exists(folder / "old.txt"));
    EXPECT_TRUE(fs::exists(folder / "Archive.dat"));
    EXPECT_TRUE(fs::exists(folder / "_partial"));
    // The complete upload and its unpacking folder are gone.
    EXPECT_FALSE(fs::exists(hashFolder_ / SHA1Hex(archive)));
    EXPECT_FALSE(fs::exists(hashFolder_ / ("dir" + SHA1Hex(archive))));
}

// Entry names are cut to their last part: "../../../../escape.txt" becomes escape.txt and
// "/etc/passwd" becomes passwd, which the index does not list.
TEST_F(RootServerComputerArchiveTest, NamesInsideTheArchiveStayInTheComputersFolder) {
    ASSERT_TRUE(WriteConfigurationNumber(2, "VNTRelay", "PostFile", "ComputerFolderCount", 0));
    const std::string archive =
        MakeArchive("7", {{"../../../../escape.txt", "x"}, {"..", "y"}, {"/etc/passwd", "z"}}, {"escape.txt"});
    Upload(archive);
    // A folder count of 0 counts as one bucket.
    const fs::path folder = hashFolder_ / "0" / "7";
    EXPECT_EQ(Read(folder / "escape.txt"), "x");
    // ".." became "__", which as a "_" name is kept like a partial file.
    EXPECT_EQ(Read(folder / "__"), "y");
    EXPECT_FALSE(fs::exists(folder / "passwd")) << "not listed, so deleted";
    for (const fs::path& outside : {hashFolder_ / "escape.txt", hashFolder_.parent_path() / "escape.txt",
                                    root_ / "escape.txt", root_ / "passwd"}) {
        EXPECT_FALSE(fs::exists(outside)) << outside;
    }
}

// The upload counts as complete and successful although there is nothing to unpack; the file keeps
// its place under its hash.
TEST_F(RootServerComputerArchiveTest, UploadThatIsNoArchiveStaysInTheHashFolder) {
    const std::string data = "not an archive";
    Upload(data);
    EXPECT_EQ(Read(hashFolder_ / SHA1Hex(data)), data);
}

}  // namespace
