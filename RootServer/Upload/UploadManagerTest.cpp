#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "RootServer/Upload/PostFile.h"
#include "RootServer/Upload/UploadManager.h"
#include "RootServer/Upload/UploadTestSupport.h"
#include "Sharewell/HTTP/Server/ServerTestClasses.h"
#include "Sharewell/Settings/Configuration.h"
#include "Sharewell/TestSupport/RecordingStatusUpdater.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"

namespace {

using namespace upload_test;
namespace fs = std::filesystem;

constexpr const char* kChildSection = "ChildRelay";

// The parent relay's PostFile plug-in: every request runs the upload receiver
// on a thread of its own.
class ParentPostFilePlugIn : public HTTPPlugIn {
public:
    ParentPostFilePlugIn() : HTTPPlugIn("cgi-bin\\vivazododuvo\\postfile.exe") {}
    void Launch(HTTPPlugInInterface& request) override {
        StartDetachedThread([&request] {
            try {
                HTTPClientWriter writer(request);
                RecordingLog log;
                HandlePostFile(writer, request.GetMethod(), request.GetURL(), log);
            } catch (...) {}
            request.Finish();
        });
    }
};

// A parent that answers every POST with 200 but without the result header.
class HeaderlessPlugIn : public HTTPPlugIn {
public:
    HeaderlessPlugIn() : HTTPPlugIn("cgi-bin\\test\\headerless.exe") {}
    void Launch(HTTPPlugInInterface& request) override {
        StartDetachedThread([&request] {
            try {
                HTTPClientWriter writer(request);
                WritePlainTextResponse(writer, ConstData("fine"), 200);
            } catch (...) {}
            request.Finish();
        });
    }
};

class RootServerUploadManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::path(installation_.Path());
        parentFolder_ = root_ / "VNT Server/UploadManagerData/BufferDir/sha1";
        childFolder_ = root_ / "child/BufferDir/sha1";
        fs::create_directories(childFolder_);
        ASSERT_TRUE(WriteConfigurationString(2, kChildSection, "UploadManager", "BufferDirectory",
                                             ConstData((root_ / "child/BufferDir").string())));

        server_ = std::make_unique<http_test::TestServer>(status_);
        HTTPProtocol& protocol = server_->Protocol();
        protocol.SetPort(0);
        protocol.SetHostName("127.0.0.1");
        protocol.GetSettings().serverRootPath = (root_ / "www").string();
        server_->Initialize();
        parentHost_ = "http://127.0.0.1:" + std::to_string(protocol.GetPort());
        thread_ = std::make_unique<http_test::ServerThread>(*server_, status_);
    }
    void TearDown() override {
        manager_.reset();
        thread_.reset();
    }

    // A manager driven by the test itself: its worker stays paused.
    UploadManager& MakeManager(const std::string& host) {
        manager_ = std::make_unique<UploadManager>(kChildSection, true, FileLocation());
        manager_->SetParentRelayHost(host.c_str());
        return *manager_;
    }

    // A completed upload waiting in the child's buffer directory.
    std::string AddUpload(const std::string& content) {
        const std::string sha1 = SHA1Hex(content);
        std::ofstream(childFolder_ / sha1, std::ios::binary) << content;
        return sha1;
    }

    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::string Progress() {
        return ConfigurationString(3, kChildSection, "UploadManager", "Progress", "No Progress").GetText();
    }

    TemporaryInstallationRoot installation_;
    test_support::RecordingStatusUpdater status_;
    ParentPostFilePlugIn parentPlugIn_;
    HeaderlessPlugIn headerlessPlugIn_;
    std::unique_ptr<http_test::TestServer> server_;
    std::unique_ptr<http_test::ServerThread> thread_;
    std::unique_ptr<UploadManager> manager_;
    std::string parentHost_;
    fs::path root_, parentFolder_, childFolder_;
};

TEST_F(RootServerUploadManagerTest, WithoutParentHostNothingIsSent) {
    AddUpload("data");
    UploadManager& manager = MakeManager("");
    EXPECT_EQ(manager.DoWork(), 1000u);
    EXPECT_EQ(manager.DoWork(), 1000u);
    EXPECT_EQ(manager.GetFileCount(), 0u);
    EXPECT_EQ(GetUploadManagerInstance(), &manager);
}

TEST_F(RootServerUploadManagerTest, ForwardsAFileInAProbeAndChunksThenDeletesIt) {
    ASSERT_TRUE(WriteConfigurationNumber(2, kChildSection, "UploadManager", "ChunkSize", 1000));
    const std::string content = Pattern(2500);
    const std::string sha1 = AddUpload(content);
    UploadManager& manager = MakeManager(parentHost_);

    EXPECT_GE(manager.DoWork(), 1000u);  // the rescan finds the file
    ASSERT_EQ(manager.GetFileCount(), 1u);
    manager.DoWork();  // the probe
    EXPECT_EQ(manager.GetParentOffset(), 200u);
    EXPECT_EQ(Progress().rfind(sha1 + ": 200 of 2500 bytes in ", 0), 0u) << Progress();
    manager.DoWork();
    EXPECT_EQ(manager.GetParentOffset(), 1200u);
    manager.DoWork();
    EXPECT_EQ(manager.GetParentOffset(), 2200u);
    manager.DoWork();  // the last 300 bytes
    EXPECT_EQ(manager.GetParentOffset(), 0u);
    EXPECT_EQ(manager.GetCurrentIndex(), 1u);
    EXPECT_EQ(Progress().rfind(sha1 + ": 2500 of 2500 bytes in ", 0), 0u) << Progress();

    EXPECT_FALSE(fs::exists(childFolder_ / sha1));
    // An upload manager exists in this process, so the parent keeps the file
    // for its own parent instead of unpacking it.
    EXPECT_EQ(Read(parentFolder_ / sha1), content);
    EXPECT_FALSE(fs::exists(parentFolder_ / ("_" + sha1)));
}

TEST_F(RootServerUploadManagerTest, ResumesWhereTheParentStandsAndHonoursItsChunkSize) {
    ASSERT_TRUE(WriteConfigurationNumber(2, "VNTRelay", "PostFile", "ChunkSize", 700));
    const std::string content = Pattern(3000);
    const std::string sha1 = AddUpload(content);
    // An earlier, broken transfer left 1500 bytes at the parent.
    fs::create_directories(parentFolder_);
    std::ofstream(parentFolder_ / ("_" + sha1), std::ios::binary) << content.substr(0, 1500);

    UploadManager& manager = MakeManager(parentHost_);
    manager.DoWork();
    manager.DoWork();  // the probe writes nothing and learns the parent's size
    EXPECT_EQ(manager.GetParentOffset(), 1500u);
    EXPECT_EQ(manager.GetParentChunkSize(), 700u);
    manager.DoWork();
    EXPECT_EQ(manager.GetParentOffset(), 2200u);
    manager.DoWork();
    EXPECT_EQ(manager.GetParentOffset(), 2900u);
    manager.DoWork();
    EXPECT_EQ(manager.GetCurrentIndex(), 1u);
    EXPECT_EQ(Read(parentFolder_ / sha1), content);
    EXPECT_FALSE(fs::exists(childFolder_ / sha1));
}

TEST_F(RootServerUploadManagerTest, SmallFileTravelsInItsProbe) {
    const std::string sha1 = AddUpload("ten bytes!");
    UploadManager& manager = MakeManager(parentHost_);
    manager.DoWork();
    manager.DoWork();
    EXPECT_EQ(manager.GetCurrentIndex(), 1u);
    EXPECT_EQ(Read(parentFolder_ / sha1), "ten bytes!");
}

TEST_F(RootServerUploadManagerTest, FileWhoseHashDoesNotMatchIsNotTakenByTheParent) {
    const std::string wrongName = SHA1Hex("other content");
    std::ofstream(childFolder_ / wrongName, std::ios::binary) << "ten bytes!";
    UploadManager& manager = MakeManager(parentHost_);
    manager.DoWork();
    EXPECT_EQ(manager.DoWork(), 1000u);
    EXPECT_EQ(Progress(), "Error: invalid or missing result header in server response");
    EXPECT_EQ(manager.GetParentOffset(), 0u);
    EXPECT_TRUE(fs::exists(childFolder_ / wrongName));
    EXPECT_FALSE(fs::exists(parentFolder_ / wrongName));
    EXPECT_FALSE(fs::exists(parentFolder_ / ("_" + wrongName)));
}

TEST_F(RootServerUploadManagerTest, ReplyWithoutResultHeaderBacksOffDoubling) {
    ASSERT_TRUE(WriteConfigurationString(2, kChildSection, "UploadManager", "ParentURL",
                                         ConstData("/cgi-bin/test/headerless.exe")));
    AddUpload("payload");
    UploadManager& manager = MakeManager(parentHost_);
    manager.DoWork();
    EXPECT_EQ(manager.DoWork(), 1000u);
    EXPECT_EQ(Progress(), "Error: invalid or missing result header in server response");
    EXPECT_EQ(manager.DoWork(), 2000u);
    EXPECT_EQ(manager.DoWork(), 4000u);
}

TEST_F(RootServerUploadManagerTest, UnreachableParentIsAnErrorCode) {
    // A port that was free a moment ago.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(listener);

    AddUpload("payload");
    UploadManager& manager = MakeManager("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)));
    manager.DoWork();
    EXPECT_EQ(manager.DoWork(), 1000u);
    EXPECT_EQ(Progress().rfind("Error: PostHttp function returned error code ", 0), 0u) << Progress();
}

TEST_F(RootServerUploadManagerTest, StalePartialUploadsAreDeletedAtTheRescan) {
    const auto now = fs::file_time_type::clock::now();
    for (const auto& [name, hours] : {std::pair{"_old", 73}, std::pair{"_young", 71}}) {
        std::ofstream(childFolder_ / name) << "partial";
        fs::last_write_time(childFolder_ / name, now - std::chrono::hours(hours));
    }
    UploadManager& manager = MakeManager(parentHost_);
    manager.DoWork();
    EXPECT_FALSE(fs::exists(childFolder_ / "_old"));
    EXPECT_TRUE(fs::exists(childFolder_ / "_young"));
    EXPECT_EQ(manager.GetFileCount(), 0u);
}

TEST_F(RootServerUploadManagerTest, OldestFileGoesFirst) {
    const std::string newer = AddUpload("newer");
    const std::string older = AddUpload("older");
    fs::last_write_time(childFolder_ / older, fs::file_time_type::clock::now() - std::chrono::hours(1));
    UploadManager& manager = MakeManager(parentHost_);
    manager.DoWork();
    manager.DoWork();
    EXPECT_FALSE(fs::exists(childFolder_ / older));
    EXPECT_TRUE(fs::exists(childFolder_ / newer));
}

TEST_F(RootServerUploadManagerTest, RunningWorkerForwardsOnItsOwn) {
    const std::string content = Pattern(5000);
    const std::string sha1 = AddUpload(content);
    manager_ = std::make_unique<UploadManager>(kChildSection, false, FileLocation((root_ / "chunk.bin").string()));
    manager_->SetParentRelayHost(parentHost_.c_str());
    // The worker takes the upload away, then the chunk file it posted from:
    // the wait ends when both are gone.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((fs::exists(childFolder_ / sha1) || fs::exists(root_ / "chunk.bin")) &&
           std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_FALSE(fs::exists(childFolder_ / sha1));
    EXPECT_EQ(Read(parentFolder_ / sha1), content);
    EXPECT_FALSE(fs::exists(root_ / "chunk.bin")) << "the chunk file goes after each POST";
    EXPECT_TRUE(manager_->Stop(30));
}

// An agent's view of the protocol over a real connection: the connection
// breaks part-way, and the upload resumes from the size the server reports.
TEST_F(RootServerUploadManagerTest, UploadBrokenMidWayOverLoopbackResumes) {
    const std::string content = Pattern(100000);
    const std::string sha1 = SHA1Hex(content);
    const std::uint32_t port = server_->Protocol().GetPort();
    const auto request = [&](std::size_t start, std::size_t length) {
        return "POST /cgi-bin/vivazododuvo/PostFile.exe?sha1=" + sha1 + "&range=" + std::to_string(start) + "," +
               std::to_string(start + length - 1) + "," + std::to_string(content.size()) +
               " HTTP/1.1\r\nHost: parent\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
    };
    {
        http_test::TestClient client(port);
        ASSERT_TRUE(client.Send(request(0, content.size()) + content.substr(0, 30000)));
        // Wait (bounded) until those bytes reached the partial file, then vanish.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((!fs::exists(parentFolder_ / ("_" + sha1)) || fs::file_size(parentFolder_ / ("_" + sha1)) < 30000) &&
               std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        client.Reset();
    }
    std::size_t held = 0;
    for (int attempt = 0; attempt < 100 && held < content.size(); ++attempt) {
        http_test::TestClient client(port);
        ASSERT_TRUE(client.Send(request(held, content.size() - held) + content.substr(held)));
        const http_test::ParsedResponse reply = client.ReceiveResponse();
        const std::string result = reply.Header("x-vnt-upload-result");
        ASSERT_EQ(result.rfind("Success=", 0), 0u) << reply.body;
        const std::size_t reported = std::stoull(result.substr(8));
        if (reported == held) {
            // The broken request still holds the upload; ask again shortly.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        held = reported;
        EXPECT_GE(held, 30000u);
    }
    EXPECT_EQ(held, content.size());
    EXPECT_EQ(Read(parentFolder_ / sha1), content);
}

TEST(RootServerUploadManagerSettingsTest, DisabledWhenParentURLIsEmpty) {
    TemporaryInstallationRoot installation;
    EXPECT_FALSE(IsUploadManagerDisabled("VNTRelay"));
    ASSERT_TRUE(WriteConfigurationString(2, "VNTRelay", "UploadManager", "ParentURL", ConstData("")));
    EXPECT_TRUE(IsUploadManagerDisabled("VNTRelay"));
    EXPECT_EQ(GetUploadManagerInstance(), nullptr);
    EXPECT_FALSE(ShouldInterruptUpload());
}

}  // namespace
