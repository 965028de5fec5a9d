// The whole loader against a running root server, whose gather mirror
// gathers a signed site from an upstream served by the program's own HTTP
// server, and the server database on the private PostgreSQL: the passes
// bring the site folder and the Patchel rows in step with each version and
// the registered agent is told; a tampered list or file writes nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "Database/Interface/DatabaseTestSupport.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Database/Queries/TestSupport/QueryTestSupport.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "RootServer/ClientRegister/ClientRegisterTestSupport.h"
#include "RootServer/ClientRegister/NotificationPacket.h"
#include "RootServer/ClientRegister/NotificationPacketInternal.h"
#include "RootServer/ClientRegister/PingTypes.h"
#include "RootServer/Testing/GatherTestSupport.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "SiteLoader/Service/SiteLoaderService.h"
#include "Windows/ClientNotification/SiteURLChecksum.h"

using namespace gather_test;

namespace {

constexpr SiteID kContentSiteID = 7;
constexpr std::uint32_t kAgentAddress = clientregister_test::Address(127, 0, 3, 9);

// A digest of two Patchels; the second carries the version in its subject.
std::string Digest(const std::vector<std::pair<int, std::string>>& patchels) {
    std::string text = "Content-Type: multipart/digest; boundary=\"d\"\r\nX-Relevant-When: site relevance\r\n\r\n";
    for (const auto& [id, subject] : patchels) {
        text += "--d\r\n\r\nSubject: " + subject + "\r\nX-Patchel-Id: " + std::to_string(id) +
                "\r\nContent-Type: text/html\r\n\r\n<!-- StartVNTPatchelMessage -->" + subject +
                "<!-- EndVNTPatchelMessage -->\r\n";
    }
    return text + "--d--\r\n";
}

SiteFiles FolderFiles(const std::string& folder) {
    SiteFiles files;
    if (!std::filesystem::exists(folder)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files[entry.path().filename().string()] = ReadWholeFile(entry.path().string());
    }
    return files;
}

class SiteLoaderServiceTest : public QueryDatabaseTest {
protected:
    SiteLoaderServiceTest()
        : upstream_(folder_.Path() + "/upstream"),
          publisher_(upstream_, "content"),
          actionSite_(upstream_, "actionsite"),
          agent_(kAgentAddress) {}

    void SetUp() override {
        QueryDatabaseTest::SetUp();
        CreateActionSiteRoot(*connection_, "ActionSite");
        SetAdminField(*connection_, "Masthead", actionSite_.Masthead());
        AddSite(kContentSiteID, "content", publisher_.GatherURL());
        SetSiteText("Masthead", publisher_.Masthead());

        settings_.DSN = EnsurePrivateDatabase().dsn;
        settings_.Database = role_->GetDatabase();
        settings_.User = role_->GetName();
        settings_.Password = role_->GetPassword();
        settings_.DataDirectoryPath = folder_.Path() + "/loader";
        std::filesystem::create_directories(settings_.DataDirectoryPath);
    }

    // The root server, trusting the publisher as an enterprise and the
    // action site's signer as the deployment's; the agent registers with it.
    void StartServer() {
        server_ = std::make_unique<GatherServer>(publisher_, "", [this] {
            const std::string root = InstallationRoot();
            WriteText(root + "/etc/trust-anchors/enterprise/publisher.pem", publisher_.AnchorPEM());
            WriteText(root + "/etc/trust-anchors/actionsite/actionsite.pem", actionSite_.AnchorPEM());
            clientregister_test::SetServerSetting("RegistrationList Location", root + "/registrationlist.txt");
            clientregister_test::SetSetting("UDPMessagePort", std::to_string(agent_.Port()));
            clientregister_test::SetSetting("BatchDelay", "100");
        });
        // This process checks mastheads against the anchors of this test's
        // installation root.
        MastheadTrustAnchors::GetInstance().Clear();
        MastheadTrustAnchors::GetInstance().LoadFolder(FileLocation(MastheadTrustAnchors::GetDefaultFolder()));
        const std::string url = "http://127.0.0.1:" + std::to_string(server_->Port()) + "/";
        Execute("delete from REPLICATION_SERVERS where ServerID = (select ServerID from DBINFO)");
        Execute(
            "insert into REPLICATION_SERVERS (ServerID, DNS, URL, IntervalSeconds, IsDeleted) select ServerID, "
            "'127.0.0.1', '" +
            url + "', 60, 0 from DBINFO");
        ASSERT_NE(clientregister_test::RegisteredID(clientregister_test::GetFrom(
                      kAgentAddress, server_->Port(),
                      "/cgi-bin/vivazododuvo/ClientRegister.exe?RequestType=RegisterMe&ClientVersion=9.5&"
                      "SequenceNumber=1")),
                  0u);
    }

    void Execute(const std::string& sql) { ODBCStatement(Handle()).ExecuteDirect(sql); }
    void SetSiteText(const std::string& column, const std::string& value) {
        ODBCStatement statement(Handle());
        ODBCParameters parameters(statement);
        parameters.Text(value);
        statement.ExecuteDirect("update SITENAMEMAP set " + column + " = ? where SiteID = 7");
    }

    // One pass of a fresh service object, as each pass of the service runs.
    bool Pass() {
        SiteLoaderService service(settings_);
        return service.RunPass();
    }

    std::string Sitename() { return QueryText("select Sitename from SITENAMEMAP where SiteID = 7"); }
    std::vector<std::string> Patchels(const std::string& site) {
        return QueryColumn(
            "select ID::text || ':' || Name from EXTERNAL_OBJECT_DEFS where IsPatchel = 1 and Sitename = '" + site +
            "' order by ID");
    }
    std::string Current() const { return settings_.DataDirectoryPath + "/gather/content/CurrentSiteData"; }

    // Whether the agent is told to gather and then of the version with the
    // gather URL's checksum. The packets may come in either order, and the
    // mirror's acknowledgement of a version makes the root server send one
    // of its own, so other packets are passed over.
    void ExpectAgentNotified(std::uint32_t version) {
        const std::uint32_t hash = SiteURLChecksum(publisher_.GatherURL());
        bool gather = false;
        bool gatherHash = false;
        for (int i = 0; i < 8 && !(gather && gatherHash); ++i) {
            const std::string packet = agent_.Receive();
            if (packet.size() < 9) break;
            const std::uint32_t sequence = clientregister_test::BigEndian32(packet, 5);
            if (packet == BuildPingPacket(kPingGather, 0, 0, sequence)) gather = true;
            if (packet == BuildPingPacket(kPingGatherHash, version, hash, sequence)) gatherHash = true;
        }
        EXPECT_TRUE(gather) << "no Gather notification";
        EXPECT_TRUE(gatherHash) << "no GatherHash notification of version " << version;
    }
    // Whether no Gather notification arrives for a while.
    void ExpectNoGatherNotification() {
        for (std::string packet = agent_.Receive(500); !packet.empty(); packet = agent_.Receive(500)) {
            if (packet.size() < 9) continue;
            EXPECT_NE(packet, BuildPingPacket(kPingGather, 0, 0, clientregister_test::BigEndian32(packet, 5)));
        }
    }

    std::vector<std::string> Lines() {
        LogManager::Instance().Flush();
        return lines_.Lines();
    }
    bool Logged(const std::string& text) {
        for (const std::string& line : Lines()) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }

    test_support::TemporaryFolder folder_{"siteloader"};
    Upstream upstream_;
    SitePublisher publisher_;
    SitePublisher actionSite_;
    clientregister_test::UDPReceiver agent_;
    std::unique_ptr<GatherServer> server_;
    SiteLoaderSettings settings_;
    CapturedLines lines_;
    LogWriterRegistration log_{
        std::make_unique<CapturingLogWriter>(lines_, std::initializer_list<std::string>{"critical", "debug"})};
};

}  // namespace

TEST_F(SiteLoaderServiceTest, VersionsReachTheFolderAndTheDatabaseAndTheAgentsAreTold) {
    SiteFiles first{{"content.pxf", Digest({{1, "first"}, {2, "second v1"}})}, {"page.html", "<p>one</p>"}};
    publisher_.Publish(1, first);
    StartServer();

    ASSERT_TRUE(Pass()) << server_->Log();
    EXPECT_EQ(FolderFiles(Current()), first);
    EXPECT_EQ(Sitename(), "content__1");
    EXPECT_EQ(Patchels("content__1"), (std::vector<std::string>{"1:first", "2:second v1"}));
    const DatabaseObject patchel = LoadObject(*connection_, "content__1", 2, true);
    EXPECT_EQ(patchel.GetFieldText("Message"), "second v1");
    EXPECT_EQ(patchel.GetFieldText("Parent Relevance", 1), "site relevance");
    EXPECT_EQ(patchel.GetFieldText("Digest File Name"), "content.pxf");
    ExpectAgentNotified(1);
    // The mirror's version was acknowledged.
    EXPECT_EQ(server_->Status(publisher_.GatherURL()), "4,1");

    // Nothing new: no import, no notification of the loader's.
    ASSERT_TRUE(Pass());
    EXPECT_TRUE(Logged("Database already has version 1; skipping import."));
    ExpectNoGatherNotification();

    SiteFiles second{{"content.pxf", Digest({{1, "first"}, {3, "third v2"}})}, {"page.html", "<p>one</p>"}};
    publisher_.Publish(2, second, PublishOptions{.diffsFrom = {1}});
    ASSERT_TRUE(Pass()) << server_->Log();
    EXPECT_EQ(FolderFiles(Current()), second);
    EXPECT_EQ(Sitename(), "content__2");
    EXPECT_EQ(Patchels("content__2"), (std::vector<std::string>{"1:first", "3:third v2"}));
    EXPECT_EQ(Patchels("content__1").size(), 2u);
    ExpectAgentNotified(2);
    EXPECT_TRUE(Logged("Beginning import of version 2 of site 'content' from "));
    EXPECT_TRUE(Logged("Finished import of version 2 of site 'content' in "));
}

TEST_F(SiteLoaderServiceTest, ATamperedListOrFileWritesNothing) {
    publisher_.Publish(1, {{"content.pxf", Digest({{1, "first"}})}});
    StartServer();
    ASSERT_TRUE(Pass()) << server_->Log();
    ASSERT_EQ(Sitename(), "content__1");
    ExpectAgentNotified(1);
    ExpectNoGatherNotification();

    // A list signed by someone the masthead does not name, then a genuine
    // list whose file upstream changed after signing: the root server's
    // mirror refuses both and the loader keeps the version it holds (its own
    // checks of the list and files are the gather test's).
    publisher_.Publish(2, {{"content.pxf", Digest({{1, "changed"}})}}, PublishOptions{.foreignSigner = true});
    Pass();
    publisher_.Publish(3, {{"content.pxf", Digest({{1, "changed"}})}});
    std::filesystem::remove(publisher_.VersionFolder(3) + "/__fullsite");
    WriteText(publisher_.VersionFolder(3) + "/content.pxf", Digest({{1, "tampered"}}));
    Pass();

    EXPECT_EQ(Sitename(), "content__1");
    EXPECT_TRUE(Patchels("content__2").empty());
    EXPECT_TRUE(Patchels("content__3").empty());
    EXPECT_EQ(FolderFiles(Current()), (SiteFiles{{"content.pxf", Digest({{1, "first"}})}}));
    ExpectNoGatherNotification();
}

TEST_F(SiteLoaderServiceTest, AnUpstreamsUnverifiedListingAndFullSiteNeverReachTheLoader) {
    // Upstream keeps a bomb as the compressed listing and serves, as the
    // full site of the size the listing signs, a bundle with members the
    // listing does not name: the root server keeps neither, and the loader
    // gets the signed listing and the full site of the listed files.
    const SiteFiles files{{"content.pxf", Digest({{1, "first"}, {2, "second"}})}, {"page.html", "<p>one</p>"}};
    SiteFiles crafted = files;
    crafted["../escaped.html"] = "outside the folder";
    crafted["__sdirlist"] = "not the listing";
    crafted["GatherState.xml"] = "<GatherState/>";
    WriteBundle(folder_.Path() + "/crafted", crafted);
    PublishOptions options;
    options.fullSite = ReadWholeFile(folder_.Path() + "/crafted");
    publisher_.Publish(1, files, options);
    WriteText(publisher_.VersionFolder(1) + "/__sdirlistc", ZeroBomb(4 << 20));
    StartServer();

    const bool passed = Pass();
    std::string loaderLog;
    for (const std::string& line : Lines()) loaderLog += line + "\n";
    ASSERT_TRUE(passed) << server_->Log() << loaderLog;
    EXPECT_NE(server_->Log().find("Compressed directory listing refused: it is damaged"), std::string::npos)
        << server_->Log();
    EXPECT_EQ(FolderFiles(Current()), files);
    EXPECT_EQ(Sitename(), "content__1");
    EXPECT_EQ(Patchels("content__1"), (std::vector<std::string>{"1:first", "2:second"}));
    EXPECT_FALSE(Logged("not used")) << "the loader fell back from the full site";
    EXPECT_FALSE(Logged("Unexpected exception during gather"));
    ExpectAgentNotified(1);
    EXPECT_EQ(server_->Status(publisher_.GatherURL()), "4,1");
}

TEST_F(SiteLoaderServiceTest, ASiteWhoseMastheadOrSubscriptionFailsIsSkippedAndThePassFails) {
    publisher_.Publish(1, {{"content.pxf", Digest({{1, "first"}})}});
    StartServer();
    SetSiteText("SubscribeSMIME", "not a signed message");
    EXPECT_FALSE(Pass());
    EXPECT_TRUE(Logged("Unable to verify subscription for site content: "));
    SetSiteText("SubscribeSMIME", "");
    SetSiteText("Masthead", "not a masthead");
    EXPECT_FALSE(Pass());
    EXPECT_TRUE(Logged("Unable to verify masthead for site content: "));
    EXPECT_EQ(Sitename(), "content");
    EXPECT_TRUE(FolderFiles(Current()).empty());
}

TEST_F(SiteLoaderServiceTest, TheMainLoopWaitsForTheActionSiteAndEndsOnStop) {
    Execute("delete from LOCAL_OBJECT_DEFS");
    SiteLoaderService service(settings_);
    service.SetTimingForTests(std::chrono::milliseconds(10), std::chrono::milliseconds(50),
                              std::chrono::milliseconds(50));
    std::thread loop([&] { service.RunMainLoop(); });
    http_test::WaitFor([&] { return Logged("Action site not yet initialized; will reconnect in 10 seconds."); },
                       std::chrono::seconds(60));
    service.Stop();
    loop.join();
    EXPECT_TRUE(Logged("Action site not yet initialized; will reconnect in 10 seconds."));
}

// A gathered site whose Patchel message is a quarter of a megabyte of link
// pieces that never make a link, through the root server's mirror: the
// version goes in whole, the hostile Patchel with its message and without
// actions (one line says what was skipped), the Patchel beside it as usual.
TEST_F(SiteLoaderServiceTest, AMessageOfRepeatedLinkPiecesIsReadInOnePass) {
    std::string markers;
    while (markers.size() < 252 * 1024) {
        markers += "<!-- StartVNTPatchelPrelink --><!-- EndVNTPatchelPrelink -->href=\"\"<!-- StartVNTPatchelLink -->";
    }
    std::string digest = Digest({{1, "first"}, {2, "hostile"}});
    const std::string hostileEnd = "hostile<!-- EndVNTPatchelMessage -->";
    digest.insert(digest.find(hostileEnd) + hostileEnd.size(), markers);
    publisher_.Publish(1, {{"content.pxf", digest}});
    StartServer();

    ASSERT_TRUE(Pass()) << server_->Log();
    EXPECT_EQ(Patchels("content__1"), (std::vector<std::string>{"1:first", "2:hostile"}));
    const DatabaseObject hostile = LoadObject(*connection_, "content__1", 2, true);
    EXPECT_EQ(hostile.GetFieldText("Message"), "hostile");
    EXPECT_EQ(hostile.FindField("ActionDescriptionContentID", 1), nullptr);
    EXPECT_TRUE(Logged("malformed action link(s) of a Patchel message"));
    ExpectAgentNotified(1);
}
