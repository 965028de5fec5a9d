// The loader's gather against the gather mirror of a running root server,
// which gathers a signed site from an upstream served by the program's own
// HTTP server; and against a scripted mirror for the refusals.

#include <gtest/gtest.h>

#include <filesystem>

#include "RootServer/Testing/GatherTestSupport.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"
#include "Sharewell/Trust/MastheadItem.h"
#include "Sharewell/Trust/MastheadSignaturePolicy.h"
#include "SiteLoader/Gather/SiteGather.h"
#include "SiteLoader/Mirror/GatherMirrorClient.h"
#include "Windows/ClientNotification/ClientNotificationRequest.h"
#include "Windows/ClientNotification/SiteURLChecksum.h"

using namespace gather_test;

namespace {

SiteFiles FolderFiles(const std::string& folder) {
    SiteFiles files;
    if (!std::filesystem::exists(folder)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files[entry.path().filename().string()] = ReadWholeFile(entry.path().string());
    }
    return files;
}

class SiteGatherTest : public ::testing::Test {
protected:
    SiteGatherTest() : upstream_(folder_.Path() + "/upstream"), publisher_(upstream_, "content") {}

    MastheadItem LoadMasthead(const std::string& installationRoot) {
        MastheadTrustAnchors anchors;
        anchors.LoadFolder(FileLocation(installationRoot + "/etc/trust-anchors"));
        const std::string text = publisher_.Masthead();
        WriteText(Gather() + "/../masthead", text);
        MastheadItem masthead;
        masthead.LoadText(ConstData(text), MastheadKindAll, anchors, FileLocation(Gather() + "/../masthead"));
        return masthead;
    }
    std::string Gather() const { return folder_.Path() + "/loader/gather"; }
    std::string Current() const { return Gather() + "/content/CurrentSiteData"; }

    // What the loader does for one site before its import: start the
    // mirror's gather, set the prefix, gather, acknowledge.
    std::uint32_t LoadSite(GatherMirrorClient& client, const MastheadItem& masthead) {
        const std::uint32_t started = client.StartMirrorGather(
            FileLocation(Gather() + "/../masthead"), masthead.GetGatherURL(), 600, std::chrono::milliseconds(100));
        client.SetMirrorPrefix(started);
        Interruptor never;
        const std::uint32_t held = GatherSiteFiles(client, masthead, FileLocation(Gather()), never);
        if (started != 0 && started == held) {
            GatherMirrorStatus ignored;
            client.ReadGatherMirrorStatus("-update", masthead.GetGatherURL(), ignored);
        }
        return held;
    }

    test_support::TemporaryFolder folder_{"sitegather"};
    Upstream upstream_;
    SitePublisher publisher_;
};

}  // namespace

TEST_F(SiteGatherTest, VersionsComeThroughTheRootServersMirrorWholeAndAsDiffs) {
    publisher_.Publish(1, MakeSiteFiles(1));
    GatherServer server(publisher_);
    const MastheadItem masthead = LoadMasthead(server.Root());
    GatherMirrorClient client("http://127.0.0.1:" + std::to_string(server.Port()) + "/", [] { return false; });

    ASSERT_EQ(LoadSite(client, masthead), 1u) << server.Log();
    EXPECT_EQ(FolderFiles(Current()), publisher_.Files(1));
    EXPECT_FALSE(std::filesystem::exists(Gather() + "/content/TempSiteData"));
    EXPECT_EQ(server.Status(publisher_.GatherURL()), "4,1");
    // The root server confirms the notifications that follow an import.
    SendClientNotificationRequest(client.GetRootURL(), "Gather", 0, 0, std::nullopt);
    SendClientNotificationRequest(client.GetRootURL(), "GatherHash", 1, SiteURLChecksum(masthead.GetGatherURL()),
                                  std::nullopt);

    // The same version again: nothing changes.
    EXPECT_EQ(LoadSite(client, masthead), 1u);
    EXPECT_EQ(FolderFiles(Current()), publisher_.Files(1));

    SiteFiles second = MakeSiteFiles(2);
    second.erase("file5.fxf");
    second["added.txt"] = "a file of version 2\n";
    publisher_.Publish(2, second, PublishOptions{.diffsFrom = {1}});
    CapturedLines captured;
    {
        LogWriterRegistration capture(
            std::make_unique<CapturingLogWriter>(captured, std::initializer_list<std::string>{"critical", "debug"}));
        ASSERT_EQ(LoadSite(client, masthead), 2u) << server.Log();
        LogManager::Instance().Flush();
    }
    EXPECT_EQ(FolderFiles(Current()), second);
    // The mirror's list offered a diff from version 1, and it was used.
    STDFileList held;
    LoadFileList(FileLocation(Gather() + "/content/__currentFileList"), 1, held);
    EXPECT_FALSE(held.GetDiffURL().empty());
    EXPECT_TRUE(captured.Lines().empty()) << captured.Lines().front();
    EXPECT_EQ(server.Status(publisher_.GatherURL()), "4,2");
}

TEST_F(SiteGatherTest, AForeignListOrATamperedFileWritesNothing) {
    publisher_.Publish(1, MakeSiteFiles(1));
    TemporaryInstallationRoot root;
    root.Use();
    publisher_.TrustIn(root.Path());
    const MastheadItem masthead = LoadMasthead(root.Path());
    CapturedLines captured;
    LogWriterRegistration capture(
        std::make_unique<CapturingLogWriter>(captured, std::initializer_list<std::string>{"critical"}));
    const auto lastLine = [&] {
        LogManager::Instance().Flush();
        const std::vector<std::string> lines = captured.Lines();
        return lines.empty() ? std::string() : lines.back();
    };

    // A list signed by someone the masthead does not name.
    publisher_.Publish(2, MakeSiteFiles(2), PublishOptions{.foreignSigner = true});
    test_support::ScriptedHTTPPeer mirror(
        {test_support::StatusReply(200, ReadWholeFile(publisher_.VersionFolder(2) + "/__sdirlist"))});
    GatherMirrorClient client(mirror.URL("/"), [] { return false; });
    client.SetMirrorPrefix(0);
    Interruptor never;
    EXPECT_EQ(GatherSiteFiles(client, masthead, FileLocation(Gather()), never), 0u);
    EXPECT_TRUE(FolderFiles(Current()).empty());
    EXPECT_NE(lastLine().find("Unexpected exception during gather"), std::string::npos) << lastLine();

    // A genuine list whose files upstream were changed after signing: the
    // bundle is gone and one file differs from its digest.
    publisher_.Publish(3, MakeSiteFiles(3));
    std::filesystem::remove(publisher_.VersionFolder(3) + "/__fullsite");
    WriteText(publisher_.VersionFolder(3) + "/file2.fxf", "tampered");
    mirror.Script({test_support::StatusReply(200, ReadWholeFile(publisher_.VersionFolder(3) + "/__sdirlist"))});
    EXPECT_EQ(GatherSiteFiles(client, masthead, FileLocation(Gather()), never), 0u);
    EXPECT_TRUE(FolderFiles(Current()).empty());
    EXPECT_FALSE(std::filesystem::exists(Gather() + "/content/__currentFileList"));
    EXPECT_NE(lastLine().find("GatheredFilesNotVerified"), std::string::npos) << lastLine();

    // Mended upstream, the next attempt keeps what verified and completes.
    WriteText(publisher_.VersionFolder(3) + "/file2.fxf", publisher_.Files(3).at("file2.fxf"));
    EXPECT_EQ(GatherSiteFiles(client, masthead, FileLocation(Gather()), never), 3u);
    EXPECT_EQ(FolderFiles(Current()), publisher_.Files(3));
}
