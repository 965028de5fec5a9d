// Whether a DownloadAvailable notification may go out, by the files of the
// download store and the gather service's inbox.

#include <gtest/gtest.h>

#include <filesystem>

#include "RootServer/ClientRegister/ClientRegisterTestSupport.h"
#include "RootServer/ClientRegister/DownloadNotificationChecks.h"

namespace {

using namespace clientregister_test;

class DownloadChecksTest : public ::testing::Test {
protected:
    DownloadChecksTest() {
        EXPECT_TRUE(WriteConfigurationString(1, "Veroridira Dezovu", "GatherService", "DownloadContentLocation",
                                             ConstData(Downloads())));
        EXPECT_TRUE(
            WriteConfigurationString(1, "Veroridira Dezovu", "GatherService", "InboxLocation", ConstData(Inbox())));
        std::filesystem::create_directories(Downloads() + "/42");
        std::filesystem::create_directories(Inbox());
    }
    std::string Downloads() const { return root_.Path() + "/downloads"; }
    std::string Inbox() const { return root_.Path() + "/inbox"; }
    std::string Action(const std::string& name) const { return Downloads() + "/42/" + name; }

    TemporaryInstallationRoot root_;
};

TEST_F(DownloadChecksTest, CompleteMeansTheRequestAndADoneMarkOfOneByte) {
    EXPECT_FALSE(IsDownloadComplete(0));
    EXPECT_FALSE(IsDownloadComplete(42));
    WriteText(Action("dl_42"), "request");
    WriteText(Action("0"), "00");
    EXPECT_FALSE(IsDownloadComplete(42));
    WriteText(Action("0"), "0");
    EXPECT_TRUE(IsDownloadComplete(42));
}

TEST_F(DownloadChecksTest, AnUnfinishedDownloadIsQueuedAgainOnce) {
    EXPECT_FALSE(RequeueDownloadRequest(0));
    // No request in the store: nothing to wait for unless it failed.
    EXPECT_TRUE(RequeueDownloadRequest(42));
    WriteText(Action("failed"), "");
    EXPECT_FALSE(RequeueDownloadRequest(42));

    // A request: copied into the inbox, unless the inbox has it in some form.
    WriteText(Action("dl_42"), "request");
    EXPECT_TRUE(RequeueDownloadRequest(42));
    EXPECT_EQ(ReadText(Inbox() + "/dl_42"), "request");
    EXPECT_FALSE(RequeueDownloadRequest(42));
    std::filesystem::remove(Inbox() + "/dl_42");
    WriteText(Inbox() + "/dr_42", "");
    EXPECT_FALSE(RequeueDownloadRequest(42));
    WriteText(Inbox() + "/rdl_42", "");
    WriteText(Action("retry"), "");
    EXPECT_TRUE(RequeueDownloadRequest(42));
    EXPECT_FALSE(std::filesystem::exists(Action("retry")));
}

}  // namespace
