// The road of report files between the running root server and filling
// service with files handed back: the posts write over the files the
// service hands back, and on a full disk the room of the handed-back files
// goes before any post is refused. The buffer lies on a small tmpfs of the
// test's own, which needs the right to mount (root, as the suite runs in CI).

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "ReportIngest/Service/FillServiceTestSupport.h"
#include "ReportIngest/Service/RoadTestSupport.h"
#include "ReportIngest/Testing/ReportGenerator.h"
#include "RootServer/Testing/RunningRootServer.h"
#include "Sharewell/ReportSender/HandedBackReports.h"
#include "Windows/Registry/RegistryValues.h"
#include "Windows/Service/ServiceTestSupport.h"

namespace {

using fill_service_test::WaitUntil;

const std::string kHandBackFillingService = VNT_REPORTINGEST_PATH;
const std::string kHandBackPostTarget = "/cgi-bin/vivazododuvo/PostResults.exe";

// A tmpfs of the given size mounted on a folder for the test, unmounted
// when it goes.
class SmallFileSystem {
public:
    SmallFileSystem(const std::string& path, const std::string& size) : path_(path) {
        std::filesystem::create_directories(path_);
        mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
        if (!mounted_) error_ = std::strerror(errno);
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool IsMounted() const { return mounted_; }
    const std::string& Error() const { return error_; }
    std::uint64_t FreeBytes() const {
        struct statvfs volume {};
        if (::statvfs(path_.c_str(), &volume) != 0) return 0;
        return static_cast<std::uint64_t>(volume.f_bavail) * volume.f_frsize;
    }

private:
    std::string path_;
    bool mounted_ = false;
    std::string error_;
};

class HandBackRoadTest : public fill_service_test::FillServiceTest {
protected:
    void SetUp() override {
        FillServiceTest::SetUp();
        if (HasFatalFailure()) return;
        disk_ = std::make_unique<SmallFileSystem>(root_->Path() + "/small", "2m");
        if (!disk_->IsMounted())
            GTEST_SKIP() << "the buffer's small file system needs the right to mount a tmpfs: " << disk_->Error();
        buffer_ = root_->Path() + "/small/buffer";
        std::filesystem::create_directory(buffer_);
        SetText(kReportIngestKey, "BufferDir", buffer_);
    }
    void TearDown() override {
        disk_.reset();  // before the installation root goes
        FillServiceTest::TearDown();
    }

    // The inodes of the handed-back files of the buffer.
    std::set<ino_t> HandedBackInodes() const {
        std::set<ino_t> inodes;
        for (const auto& entry : std::filesystem::directory_iterator(buffer_)) {
            struct stat status {};
            if (IsHandedBackReportName(entry.path().filename().string()) && ::stat(entry.path().c_str(), &status) == 0)
                inodes.insert(status.st_ino);
        }
        return inodes;
    }
    // The room the handed-back files of the buffer hold.
    std::uint64_t HandedBackRoom() const {
        std::uint64_t room = 0;
        for (const auto& entry : std::filesystem::directory_iterator(buffer_)) {
            struct stat status {};
            if (IsHandedBackReportName(entry.path().filename().string()) && ::stat(entry.path().c_str(), &status) == 0)
                room += static_cast<std::uint64_t>(status.st_blocks) * 512;
        }
        return room;
    }
    // Fills the small disk but for about `left` bytes, with a file beside
    // the buffer.
    void FillDiskBut(std::uint64_t left) {
        const std::string filler = root_->Path() + "/small/filler";
        {
            std::ofstream out(filler, std::ios::binary);
            const std::string block(4096, 'f');
            while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush()) {}
        }
        std::filesystem::resize_file(
            filler, std::filesystem::file_size(filler) > left ? std::filesystem::file_size(filler) - left : 0);
    }

    std::unique_ptr<SmallFileSystem> disk_;
};

// Reports go in and their files are handed back, emptied: they hold no room
// of the disk. While the filling service is down the posts write over them
// (the root server, started before any was handed back, learnt of them as
// they came); then, with the disk all but full, a report within its free
// room is taken while one past it is refused, the handed-back files given
// up first (their inodes are all they hold), and the service, started
// again, fills every report taken.
TEST_F(HandBackRoadTest, PostsWriteOverHandedBackFilesWhichHoldNoRoomOfTheDisk) {
    rootserver_program_test::RunningRootServer server(*root_);
    ASSERT_TRUE(server.IsRunning()) << server.Child().Output();
    const auto post = [&server](const std::string& body) {
        const http_test::ParsedResponse answer = server.Post(kHandBackPostTarget, body);
        return answer.Header("x-vantrel-zazadivi-status") == "1" ? std::string("taken") : answer.body;
    };

    ReportGeneratorOptions smallOptions;
    smallOptions.ComputerCount = 60;
    smallOptions.PatchelsPerSite = 1000;  // some 6.6 KB a report, two pages of the tmpfs
    ReportGenerator small(smallOptions);
    const std::vector<std::string> first = small.MakeRound(true);
    service_test::ChildProcess service(kHandBackFillingService, {"-d"}, {{"NOTIFY_SOCKET", ""}});
    for (const std::string& report : first) ASSERT_EQ(post(report), "taken");
    ASSERT_TRUE(WaitUntil([&] { return BufferFiles() == 0 && HandedBackInodes().size() == first.size(); })) << Log();
    EXPECT_EQ(CountNow("select count(*) from COMPUTERS"), 60);
    EXPECT_EQ(HandedBackRoom(), 0u);
    StopService(service);

    // The next reports wait, each in a file handed back.
    const std::set<ino_t> handedBack = HandedBackInodes();
    const std::vector<std::string> second = small.MakeRound(false);
    for (std::size_t index = 0; index < 20; ++index) ASSERT_EQ(post(second[index]), "taken");
    std::size_t over = 0;
    for (const auto& entry : std::filesystem::directory_iterator(buffer_)) {
        struct stat status {};
        if (entry.path().filename().string()[0] != '_' && ::stat(entry.path().c_str(), &status) == 0)
            over += handedBack.count(status.st_ino);
    }
    EXPECT_EQ(over, 20u);
    EXPECT_EQ(HandedBackInodes().size(), first.size() - 20);

    // A large report within the disk's free room is taken; one past it is
    // refused, having given up every handed-back file, and leaves nothing.
    ReportGeneratorOptions largeOptions;
    largeOptions.ComputerCount = 1;
    largeOptions.FirstComputerID = 5000;
    largeOptions.PatchelsPerSite = 10000;  // some 60 KB a report
    ReportGenerator large(largeOptions);
    const std::string larger = large.MakeRound(true).front();
    FillDiskBut(larger.size() + 32 * 1024);
    EXPECT_EQ(post(larger), "taken");
    const std::size_t waiting = BufferFiles();
    EXPECT_EQ(post(std::string(disk_->FreeBytes() + 65536, 'h')), "Error: Unable to write to file.\r\n");
    EXPECT_EQ(HandedBackInodes().size(), 0u);
    EXPECT_EQ(BufferFiles(), waiting);

    std::filesystem::remove(root_->Path() + "/small/filler");
    service_test::ChildProcess again(kHandBackFillingService, {"-d"}, {{"NOTIFY_SOCKET", ""}});
    ASSERT_TRUE(WaitUntil([&] { return BufferFiles() == 0; })) << Log();
    StopService(again);
    EXPECT_EQ(CountNow("select count(*) from COMPUTERS where ReportNumber = 2"), 20);
    EXPECT_EQ(CountNow("select count(*) from COMPUTERS where ComputerID >= 5000"), 1);
    EXPECT_EQ(CountNow("select count(*) from PATCHELRESULTS where ComputerID >= 5000"), 10000);
}

// One address posting large files that are no reports, as fast as they are
// taken, with the filling service running: each is set aside, and what it
// left holds no room outside the limits. The files handed back hold nothing,
// so the disk's free room comes back whole once the files are set aside
// (before, the handed-back files kept every byte: ten posts of 300 KB
// filled this 2 MB disk, and the posts took the room back from them); and
// the bad documents kept hold no more than their bound in bytes.
TEST_F(HandBackRoadTest, LargePostsSetAsideLeaveNoRoomHeldOutsideTheLimits) {
    const std::uint32_t badBytes = 500 * 1024;
    ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, kReportIngestKey, "MaximumBadDocumentsBytes", badBytes));
    rootserver_program_test::RunningRootServer server(*root_);
    ASSERT_TRUE(server.IsRunning()) << server.Child().Output();
    service_test::ChildProcess service(kHandBackFillingService, {"-d"}, {{"NOTIFY_SOCKET", ""}});
    const std::uint64_t freeBefore = disk_->FreeBytes();
    const auto setAside = [&] {
        const std::string log = Log();
        std::size_t lines = 0;
        for (std::size_t at = log.find("Unexpected exception encountered parsing file "); at != std::string::npos;
             at = log.find("Unexpected exception encountered parsing file ", at + 1))
            ++lines;
        return lines;
    };
    // Half again as many bytes as the disk holds; a post the full disk
    // refuses is sent again once the service has set files aside.
    const int posts = 10;
    for (int index = 0; index < posts; ++index) {
        const std::string body = "not a report " + std::to_string(index) + std::string(300 * 1024, 'g');
        const std::size_t before = setAside();
        std::string answer = road_test::PostFrom(server.Port(), body, "127.0.5.1");
        if (answer != "taken") {
            ASSERT_TRUE(WaitUntil([&] { return setAside() > before; })) << answer << Log();
            answer = road_test::PostFrom(server.Port(), body, "127.0.5.1");
        }
        ASSERT_EQ(answer, "taken") << index;
    }
    ASSERT_TRUE(WaitUntil([&] { return setAside() == static_cast<std::size_t>(posts); })) << Log();
    ASSERT_TRUE(WaitUntil([&] { return BufferFiles() == 0; })) << Log();
    StopService(service);
    EXPECT_EQ(HandedBackRoom(), 0u);
    EXPECT_GE(disk_->FreeBytes() + 64 * 1024, freeBefore);
    std::uint64_t kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root_->Path() + "/bad")) kept += entry.file_size();
    EXPECT_LE(kept, badBytes);
    EXPECT_GT(kept, 0u);
    RecordProperty("FreeBytesBefore", std::to_string(freeBefore));
    RecordProperty("FreeBytesAfter", std::to_string(disk_->FreeBytes()));
}

}  // namespace
