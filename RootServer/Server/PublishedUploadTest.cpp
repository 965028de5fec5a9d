// What a file upload may publish under the server root, and the throttle of
// the registration-list writes.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "RootServer/PlugIn/StandInSubsystems.h"
#include "RootServer/Server/ClientRegisterPlugIn.h"
#include "RootServer/Server/PostFilePlugIn.h"
#include "RootServer/Server/PostFilePlugInInternal.h"
#include "RootServer/Server/RootServerTestSupport.h"
#include "Sharewell/HTTP/Reply/ClientReply.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

using rootserver_test::RelayBench;

namespace {

const std::string kSHA1 = "0123456789abcdef0123456789ABCDEF01234567";

}  // namespace

TEST(PublishedUploads, NamesMustStayInTheUploadFolder) {
    test_support::TemporaryFolder folder;
    const std::string root = folder.Path() + "/wwwroot";
    std::filesystem::create_directories(root);
    const std::string notPlain = "\r\nError: the filename is not a plain file name.\r\n";
    const std::string notSHA1 = "\r\nError: a published file needs a SHA-1 hash value.\r\n";
    const std::string outside = "\r\nError: the published file would replace a file outside the upload folder.\r\n";
    struct Case {
        std::string query;
        std::string refusal;
    };
    const Case cases[] = {
        {"", ""},
        {"?sha1=abc&range=0,1,2", ""},  // no web name: nothing is published
        {"?sha1=" + kSHA1 + "&wwwname=tool.exe", ""},
        {"?SHA1=" + kSHA1 + "&WWWNAME=tool%20v2.exe", ""},
        {"?sha1=" + kSHA1 + "&wwwname=..", notPlain},
        {"?sha1=" + kSHA1 + "&wwwname=.", notPlain},
        {"?sha1=" + kSHA1 + "&wwwname=a%2Fb", notPlain},
        {"?sha1=" + kSHA1 + "&wwwname=a%5Cb", notPlain},
        {"?sha1=" + kSHA1 + "&wwwname=a%00b", notPlain},
        {"?sha1=" + kSHA1 + "&wwwname=a%0Ab", notPlain},
        {"?sha1=abc&wwwname=tool.exe", notSHA1},
        {"?sha1=%2E%2E&wwwname=tool.exe", notSHA1},
        {"?wwwname=tool.exe", notSHA1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckPublishedUpload("/cgi-bin/vivazododuvo/PostFile.exe" + c.query, root), c.refusal) << c.query;

    // Links on the way out of the upload folder are refused; an earlier
    // upload of the same content may be replaced.
    const std::string url = "/cgi-bin/vivazododuvo/PostFile.exe?sha1=" + kSHA1 + "&wwwname=tool.exe";
    std::filesystem::create_directories(root + "/Uploads/" + kSHA1);
    std::ofstream(root + "/Uploads/" + kSHA1 + "/tool.exe") << "old";
    EXPECT_EQ(CheckPublishedUpload(url, root), "");

    std::filesystem::remove(root + "/Uploads/" + kSHA1 + "/tool.exe");
    std::ofstream(folder.Path() + "/server-file") << "precious";
    std::filesystem::create_symlink(folder.Path() + "/server-file", root + "/Uploads/" + kSHA1 + "/tool.exe");
    EXPECT_EQ(CheckPublishedUpload(url, root), outside);

    std::filesystem::remove_all(root + "/Uploads");
    std::filesystem::create_directories(folder.Path() + "/elsewhere/" + kSHA1);
    std::filesystem::create_directory_symlink(folder.Path() + "/elsewhere", root + "/Uploads");
    EXPECT_EQ(CheckPublishedUpload(url, root), outside);

    std::filesystem::remove(root + "/Uploads");
    std::filesystem::create_directories(root + "/Uploads");
    std::filesystem::create_directory_symlink(folder.Path() + "/elsewhere/" + kSHA1, root + "/Uploads/" + kSHA1);
    EXPECT_EQ(CheckPublishedUpload(url, root), outside);

    std::filesystem::remove(root + "/Uploads/" + kSHA1);
    std::filesystem::create_directories(root + "/Uploads/" + kSHA1 + "/tool.exe");
    EXPECT_EQ(CheckPublishedUpload(url, root), outside);
}

TEST(PublishedUploads, RefusedPublicationsNeverReachTheReceiver) {
    RelayBench bench;
    int calls = 0;
    rootserver_test::InstallStandIn<rootserver_test::StandInUploads>(bench.Subsystems().fileUploads).serve =
        [&calls](const PostFileRequest& r) {
            ++calls;
            WritePlainTextResponse(r.writer, ConstData("Success"), 200);
        };
    const http_test::ParsedResponse refused =
        bench.Post("/PostFile?sha1=" + kSHA1 + "&range=0,0,1&wwwname=%2E%2E", "x");
    EXPECT_EQ(refused.status, 200);
    EXPECT_EQ(refused.body, "\r\nError: the filename is not a plain file name.\r\n");
    EXPECT_EQ(refused.Header("x-vnt-upload-result"), "");
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(bench.HasLogLineContaining("PostFile: (/cgi-bin/vivazododuvo/PostFile.exe?sha1="));

    EXPECT_EQ(bench.Post("/PostFile?sha1=" + kSHA1 + "&range=0,0,1&wwwname=tool.exe", "x").body, "Success");
    EXPECT_EQ(calls, 1);
}

TEST(RegistrationListWriteGate, WritesAtMostOncePerPeriod) {
    RegistrationListWriteGate gate;
    int writes = 0;
    const auto write = [&writes] { ++writes; };
    const std::uint64_t start = 1700000000;
    EXPECT_TRUE(gate.WriteIfDue(start, 300, write));  // the first request after start writes
    EXPECT_FALSE(gate.WriteIfDue(start + 10, 300, write));
    EXPECT_FALSE(gate.WriteIfDue(start + 300, 300, write));
    EXPECT_TRUE(gate.WriteIfDue(start + 301, 300, write));
    EXPECT_EQ(writes, 2);

    // A failed write counts as a write; its exception passes on.
    EXPECT_THROW(gate.WriteIfDue(start + 700, 300, [] { throw std::runtime_error("disk"); }), std::runtime_error);
    EXPECT_FALSE(gate.WriteIfDue(start + 800, 300, write));
    EXPECT_TRUE(gate.WriteIfDue(start + 1001, 300, write));

    // While one write is under way, others go on without writing.
    RegistrationListWriteGate busy;
    bool nested = true;
    busy.WriteIfDue(start, 0, [&] { nested = busy.WriteIfDue(start + 100, 0, write); });
    EXPECT_FALSE(nested);
}
