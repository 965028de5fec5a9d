// The running filling service killed (SIGKILL) the moment it hands back the
// first file of a committed pass, again and again, and started anew: every
// report taken is in the database exactly once, and the files a kill left
// emptied under their finished names are handed back again, none kept as a
// bad document and no line written of a damaged file. Before, each such
// file was read as damaged at the next walk ("EndOfFileError") and took a
// place of the bad documents.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "ReportIngest/Service/FillServiceTestSupport.h"
#include "ReportIngest/Testing/ReportGenerator.h"
#include "Sharewell/ReportSender/HandedBackReports.h"
#include "Windows/Service/ServiceTestSupport.h"

namespace {

using fill_service_test::WaitUntil;

const std::string kKilledFillingService = VNT_REPORTINGEST_PATH;

// Watches a folder for files renamed into it.
class RenameWatch {
public:
    explicit RenameWatch(const std::string& folder) : descriptor_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        if (descriptor_ >= 0) ::inotify_add_watch(descriptor_, folder.c_str(), IN_MOVED_TO);
    }
    ~RenameWatch() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    RenameWatch(const RenameWatch&) = delete;
    RenameWatch& operator=(const RenameWatch&) = delete;

    // Waits, up to three minutes, for a file renamed to a handed-back name.
    bool WaitForHandedBack() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        alignas(inotify_event) char events[16384];
        while (descriptor_ >= 0 && std::chrono::steady_clock::now() < deadline) {
            pollfd ready{descriptor_, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0) continue;
            const ssize_t got = ::read(descriptor_, events, sizeof events);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if (event->len != 0 && IsHandedBackReportName(event->name)) return true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return false;
    }

private:
    int descriptor_;
};

class KilledServiceTest : public fill_service_test::FillServiceTest {
protected:
    // Report files of the buffer left empty under their finished names.
    std::size_t EmptiedFiles() const {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(buffer_)) {
            const std::string name = entry.path().filename().string();
            if (!name.empty() && name[0] != '_' && entry.file_size() == 0) ++count;
        }
        return count;
    }
};

TEST_F(KilledServiceTest, KillsWhileFilesAreHandedBackLoseNothingAndKeepNoEmptiedFile) {
    // Every change of a computer's report number that committed leaves one
    // audit row: a report written twice would leave two.
    Execute("create table report_audit (ComputerID integer, ReportNumber bigint)");
    Execute(
        "create function audit_report() returns trigger language plpgsql as $$ begin "
        "insert into report_audit values (new.ComputerID, new.ReportNumber); return new; end $$");
    Execute(
        "create trigger audit after insert or update of ReportNumber on COMPUTERS for each row "
        "execute function audit_report()");

    ReportGeneratorOptions options;
    options.ComputerCount = 200;
    ReportGenerator generator(options);
    // Two files as a kill leaves them, emptied, before the first start.
    for (const std::uint64_t number : {0xE00000ull, 0xE00001ull})
        std::ofstream(buffer_ + "/" + FormatBufferFileName(number)).flush();
    std::uint64_t fileNumber = WritePlainReportFiles(FileLocation(buffer_), generator.MakeRound(true), 1);

    constexpr int kKills = 4;
    std::size_t emptiedByKills = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        RenameWatch watch(buffer_);
        service_test::ChildProcess service(kKilledFillingService, {"-d"}, {{"NOTIFY_SOCKET", ""}});
        ASSERT_TRUE(watch.WaitForHandedBack()) << Log();
        service.Signal(SIGKILL);
        service.Finish();
        emptiedByKills += EmptiedFiles();
        fileNumber = WritePlainReportFiles(FileLocation(buffer_), generator.MakeRound(false), fileNumber);
    }
    service_test::ChildProcess service(kKilledFillingService, {"-d"}, {{"NOTIFY_SOCKET", ""}});
    ASSERT_TRUE(WaitUntil([&] {
        return BufferFiles() == 0 && CountNow("select count(*) from COMPUTERS where ReportNumber = " +
                                              std::to_string(generator.LastReportNumber(0))) == options.ComputerCount;
    })) << Log();
    StopService(service);

    for (std::uint32_t i = 0; i < options.ComputerCount; ++i)
        EXPECT_EQ(generator.LastReportNumber(i), static_cast<std::uint32_t>(kKills + 1));
    EXPECT_EQ(CountNow("select count(*) from (select ComputerID, ReportNumber from report_audit "
                       "group by ComputerID, ReportNumber having count(*) > 1) twice"),
              0);
    EXPECT_EQ(CountNow("select count(*) from report_audit"), options.ComputerCount * (kKills + 1));
    EXPECT_TRUE(std::filesystem::is_empty(root_->Path() + "/bad"));
    EXPECT_EQ(Log().find("EndOfFileError"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("keeping it as a bad document"), std::string::npos) << Log();
    RecordProperty("FilesEmptiedByTheKills", std::to_string(emptiedByKills));
    std::cout << "files left emptied by the " << kKills << " kills: " << emptiedByKills << "\n";
}

}  // namespace
