#include <gtest/gtest.h>

#include "RootServer/ClientRegister/ClientRegisterTestSupport.h"
#include "RootServer/ClientRegister/ClientRegistrationList.h"
#include "RootServer/DownloadEngine/DownloadManager.h"
#include "RootServer/MirrorRequest/DownloadRelayRequests.h"
#include "RootServer/MirrorRequest/DownloadStore.h"
#include "RootServer/MirrorRequest/MirrorTestSupport.h"

using namespace mirror_test;

namespace {

class MirrorRelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process-wide registration list, and with it the peers, lives
        // in this test's installation root.
        const std::string data = folders_.Root().Path() + "/ClientRegisterData";
        std::filesystem::create_directories(data);
        clientregister_test::SetServerSetting("RegistrationList Location", data + "/registrationlist.txt");
        clientregister_test::SetSetting("ThisServerID", "3");
    }
    void TearDown() override { ClientRegistrationList::ReleaseProcessList(); }
    // Loads the peers this server asks.
    void SetPeers(const std::string& servers) {
        const std::string file = folders_.Root().Path() + "/posted.xml";
        WriteAll(file, "<ReplicationServerList>" + servers + "</ReplicationServerList>");
        ClientRegistrationList::The().ReplaceReplicationServerList(file);
    }
    void Process(const std::string& name) {
        WriteAll(folders_.InboxFile(name), "");
        DownloadProcessingContext context{manager_, folders_.Store(), folders_.Inbox(), {}, [] { return false; }};
        ProcessDownloadRelayRequest(FileLocation(folders_.InboxFile(name)), context);
        EXPECT_FALSE(Exists(folders_.InboxFile(name))) << name;
        EXPECT_FALSE(Exists(folders_.InboxFile("tdr_in_process"))) << name;
    }

    MirrorFolders folders_;
    ServiceDownloadManager manager_;
};

}  // namespace

TEST_F(MirrorRelayTest, RequestsThatEndAtOnce) {
    SetPeers("");
    Process("dr_12_3_");   // came back to this server
    Process("dr_12_13_");  // the mark is looked for as text
    EXPECT_FALSE(Exists(folders_.Action(12)));
    Process("dr_x");
    EXPECT_FALSE(Exists(folders_.Action(0)));
    Process("dr_12");
    EXPECT_EQ(ReadAll(folders_.Action(12, "failed")), "Could not download dl_ file from any peers: dl_12\n");
}

TEST_F(MirrorRelayTest, RequestFileIsFetchedFromAPeer) {
    download_test::UpstreamServer peer;
    const std::string request = RequestText(12, {{"http://x/a", "sha1:null"}});
    peer.SetFile("/vnmirror/downloads/12/dl_12_5_3_", request);
    const std::string url = "http://127.0.0.1:" + std::to_string(peer.Port()) + "/";
    SetPeers(
        "<ReplicationServer ServerID=\"3\" ServerURL=\"http://127.0.0.1:1/\" Connected=\"Yes\" "
        "LastUpdateServerID=\"3\"/>"
        "<ReplicationServer ServerID=\"4\" ServerURL=\"http://127.0.0.1:2/\" Connected=\"No\" "
        "LastUpdateServerID=\"4\"/>"
        "<ReplicationServer ServerID=\"6\" ServerURL=\"" +
        url + "\" Connected=\"Yes\" LastUpdateServerID=\"6\"/>");
    Process("dr_12_5_");
    EXPECT_EQ(ReadAll(folders_.InboxFile("dl_12")), request);
    EXPECT_EQ(peer.RequestCount("/vnmirror/downloads/12/dl_12_5_3_"), 1);
    // The pending file holds the size of the request file.
    const std::string pending = ReadAll(folders_.Action(12, "pending"));
    ASSERT_EQ(pending.size(), 4u);
    EXPECT_EQ(static_cast<unsigned char>(pending[0]), request.size());

    // A queued request makes the relay request redundant.
    Process("dr_12");
    EXPECT_EQ(ReadAll(folders_.InboxFile("dl_12")), request);
}
