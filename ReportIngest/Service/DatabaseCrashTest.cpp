// The database stops abruptly (as a power cut or a killed server would stop
// it) right after the fill service has committed a pass, again and again:
// every report the service took is in the database afterwards, exactly once.
// The test runs a PostgreSQL instance of its own, which it may stop as it
// likes; the shared instance of the other tests is never touched.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "ReportIngest/Service/FillServiceTestSupport.h"
#include "ReportIngest/Service/ReportIngestService.h"
#include "ReportIngest/Testing/ReportGenerator.h"
#include "Sharewell/TestSupport/ScriptedHTTPPeer.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

using namespace std::chrono_literals;
using fill_service_test::WaitUntil;

std::string Script(const std::string& name) { return std::string(VNT_SOURCE_ROOT) + "/scripts/" + name; }

// A PostgreSQL instance for this process alone, made before the first test
// reaches for a database (the test support then finds and uses it) and
// removed after the last.
class OwnDatabaseInstance : public ::testing::Environment {
public:
    void SetUp() override {
        folder_.emplace("vantrel-crash", "/var/tmp");
        ::chmod(folder_->Path().c_str(), 0755);  // the server's own user must reach it
        for (const char* inherited : {"VNT_DB_PASSWORD", "ODBCSYSINI", "ODBCINI", "ODBCINSTINI", "VNT_DB_SOCKET_DIR"})
            ::unsetenv(inherited);
        ::setenv("VNT_DB_DIR", folder_->Path().c_str(), 1);
        ::setenv("VNT_DB_PORT", std::to_string(test_support::UnusedPort()).c_str(), 1);
    }
    void TearDown() override {
        if (!folder_) return;
        [[maybe_unused]] const int stopped = std::system(("'" + Script("db-stop") + "' >/dev/null 2>&1").c_str());
        folder_.reset();
    }

private:
    std::optional<test_support::TemporaryFolder> folder_;
};

const ::testing::Environment* const kOwnInstance = ::testing::AddGlobalTestEnvironment(new OwnDatabaseInstance);

// Stops the instance at once, without a checkpoint (as pg_ctl's immediate
// mode does, which is what a crash leaves), then starts it again.
void CrashAndRestartDatabase() {
    const std::string data = std::string(std::getenv("VNT_DB_DIR")) + "/data";
    const std::string stop = "/usr/lib/postgresql/15/bin/pg_ctl stop -D '" + data + "' -m immediate -w -s";
    const std::string asServer = ::geteuid() == 0 ? "runuser -u vntdb -- " + stop : stop;
    ASSERT_EQ(std::system((asServer + " >/dev/null 2>&1").c_str()), 0);
    ASSERT_EQ(std::system(("'" + Script("db-start") + "' >/dev/null 2>&1").c_str()), 0);
}

class DatabaseCrashTest : public fill_service_test::FillServiceTest {};

TEST_F(DatabaseCrashTest, EveryTakenReportIsInTheDatabaseExactlyOnceAfterAbruptStops) {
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
    options.ComputerCount = 30;
    ReportGenerator generator(options);
    std::uint64_t fileNumber = WritePlainReportFiles(FileLocation(buffer_), generator.MakeRound(true), 1);

    const ReportIngestSettings settings = ReportIngestSettings::Read();
    ReportIngestService service(settings);
    service.SetReconnectDelayForTests(100);
    std::thread loop([&service] { service.RunMainLoop(); });

    constexpr int kStops = 12;
    int stopsAfterACommit = 0;
    for (int stop = 0; stop < kStops; ++stop) {
        // The pass deletes its files right after its commit returned: the
        // first file gone is the moment to stop the database.
        ASSERT_TRUE(WaitUntil([&] { return BufferFiles() == 0; })) << Log();
        fileNumber = WritePlainReportFiles(FileLocation(buffer_), generator.MakeRound(false), fileNumber);
        const auto until = std::chrono::steady_clock::now() + 60s;
        while (BufferFiles() == options.ComputerCount && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(200us);
        if (BufferFiles() < options.ComputerCount) ++stopsAfterACommit;
        CrashAndRestartDatabase();
    }
    ASSERT_TRUE(WaitUntil([&] { return BufferFiles() == 0; })) << Log();
    service.Shutdown();
    loop.join();

    EXPECT_EQ(stopsAfterACommit, kStops);
    for (std::uint32_t i = 0; i < options.ComputerCount; ++i) {
        const std::string computer = std::to_string(generator.ComputerID(i));
        EXPECT_EQ(CountNow("select ReportNumber from COMPUTERS where ComputerID = " + computer),
                  generator.LastReportNumber(i))
            << "computer " << computer;
    }
    EXPECT_EQ(CountNow("select count(*) from (select ComputerID, ReportNumber from report_audit "
                       "group by ComputerID, ReportNumber having count(*) > 1) twice"),
              0);
    EXPECT_EQ(CountNow("select count(*) from ACTIONRESULTS where ReportNumber = " +
                       std::to_string(generator.LastReportNumber(0))),
              options.ComputerCount * options.ActionsPerComputer);
}

}  // namespace
