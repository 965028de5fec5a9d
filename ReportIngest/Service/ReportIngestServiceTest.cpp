#include "ReportIngest/Service/ReportIngestService.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <thread>
#include <vector>

#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Database/Schema/DatabaseMaintenance.h"
#include "ReportIngest/Service/FillServiceTestSupport.h"
#include "ReportIngest/Settings/ReportIngestSettings.h"
#include "ReportIngest/Testing/ReportGenerator.h"
#include "RootServer/Testing/RunningRootServer.h"
#include "Sharewell/Base/StringPL.h"
#include "Sharewell/Compressed/CompressedFileWriter.h"
#include "Sharewell/TestSupport/BuildPath.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Windows/Registry/RegistryKey.h"
#include "Windows/Registry/RegistryValues.h"
#include "Windows/RevocationStore/CRLSetEncoding.h"
#include "Windows/RevocationStore/RevocationListsForTests.h"
#include "Windows/Service/ServiceTestSupport.h"

namespace {

using fill_service_test::ProcessCPUMilliseconds;
using fill_service_test::WaitUntil;
using fill_service_test::WaitUntilWithinWork;

const std::string kReportIngest = VNT_REPORTINGEST_PATH;

// Small archive bombs posted to the running root server, each a few
// kilobytes that decompress to 58.5 MB (fifteen archives of a 3.9 MB
// message: each archive, and the file, within its own bound), with the ten
// ordinary reports of another address (127.0.0.2) posted after them; then
// the filling service started on the buffer. Only the budgets bound them.
struct ArchiveBombRun {
    std::size_t bombs = 0;
    // Of the bombs, the fewest still in the buffer at any look that found
    // the ordinary reports not yet in the database.
    std::size_t fewestLeftBeforeOrdinary = 0;
    // Bombs left once the service logged that the rest wait.
    std::size_t leftAtEnd = 0;
};

class ReportIngestServiceTest : public fill_service_test::FillServiceTest {
protected:
    // The bombs come from the senders in turn, the rounds given; the run
    // ends once the service logged the line that says the rest wait.
    void RunArchiveBombs(const std::vector<std::string>& senders, int rounds, const std::string& waitLine,
                         ArchiveBombRun& run);
};

TEST_F(ReportIngestServiceTest, ConsoleRunFillsTheDatabaseAndWakesOnNewFiles) {
    CreateReindexJobs(*connection_, role_->GetDatabase());  // as the database setup installs it
    ReportGeneratorOptions options;
    options.ComputerCount = 200;
    ReportGenerator generator(options);
    WritePlainReportFiles(FileLocation(buffer_), generator.MakeRound(true), 1);

    service_test::ChildProcess service(kReportIngest, {"-d"}, {{"NOTIFY_SOCKET", ""}});
    ASSERT_TRUE(WaitUntil([&] { return BufferFiles() == 0; })) << Log();
    EXPECT_EQ(CountNow("select count(*) from COMPUTERS where ReportNumber = 1"), 200);
    EXPECT_EQ(CountNow("select count(*) from PATCHELRESULTS"), 200 * 20);

    // While the cycle waits, a bundle of the next reports arrives: the change
    // notification wakes it.
    WriteReportBundleFile(FileLocation(buffer_ + "/_0000000000001000"), generator.MakeRound(false));
    std::filesystem::rename(buffer_ + "/_0000000000001000", buffer_ + "/0000000000001000");
    ASSERT_TRUE(WaitUntil([&] { return BufferFiles() == 0; })) << Log();
    EXPECT_EQ(CountNow("select count(*) from COMPUTERS where ReportNumber = 2"), 200);

    StopService(service);
    const std::string log = Log();
    EXPECT_NE(log.find(" -- ReportIngest version 7.0.9.110 starting...\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" -- Connected to local database.\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" -- Disconnecting from database.\r\n"), std::string::npos) << log;
    // The daily work (due at the first pass after the start) re-indexes the
    // results tables.
    EXPECT_NE(log.find(" -- Re-indexed the results tables.\r\n"), std::string::npos) << log;
    const std::string performance = test_support::ReadWholeFile(root_->Path() + "/performance.log");
    EXPECT_NE(performance.find("----------- Batch Complete: 200 messages in "), std::string::npos) << performance;
}

// Report files built to hurt: a decompression bomb and a bundle whose
// checksum fails. Neither gives a row, both are kept as bad documents, the
// sound reports beside them are filled, and the service's memory stays
// within its bound (read from /proc).
TEST_F(ReportIngestServiceTest, HostileReportFilesGiveNoRowsAndStayWithinMemory) {
    // 256 MiB of one byte in one record: a quarter of a megabyte on disk.
    {
        CompressedFileWriter writer(FileLocation(buffer_ + "/_0000000000000001"));
        const std::uint64_t size = 256ull << 20;
        std::string head = "PRFILE:";
        for (int shift = 56; shift >= 0; shift -= 8) head += static_cast<char>((size >> shift) & 0xff);
        writer.Receive(ConstData(head));
        const std::string block(1 << 20, 'a');
        for (std::uint64_t sent = 0; sent < size; sent += block.size()) writer.Receive(ConstData(block));
        writer.End();
        writer.Close();
        std::filesystem::rename(buffer_ + "/_0000000000000001", buffer_ + "/0000000000000001");
    }
    ReportGeneratorOptions damagedOptions;
    damagedOptions.ComputerCount = 3;
    damagedOptions.FirstComputerID = 5000;
    ReportGenerator damagedComputers(damagedOptions);
    std::string damaged = MakeReportBundle(damagedComputers.MakeRound(true));
    damaged[9] = static_cast<char>(damaged[9] ^ 0x5a);  // the stored checksum
    std::ofstream(buffer_ + "/0000000000000002", std::ios::binary) << damaged;
    ReportGeneratorOptions soundOptions;
    soundOptions.ComputerCount = 20;
    ReportGenerator soundComputers(soundOptions);
    WriteReportBundleFile(FileLocation(buffer_ + "/0000000000000003"), soundComputers.MakeRound(true));

    service_test::ChildProcess service(kReportIngest, {"-d"}, {{"NOTIFY_SOCKET", ""}});
    // Refusing the bomb after 64 MiB and filling the sound reports take the
    // checked build a few seconds of processor time.
    ASSERT_TRUE(WaitUntilWithinWork([&] { return BufferFiles() == 0; }, service.Pid(), std::chrono::seconds(60)))
        << Log();
    const std::uint64_t peakKiB = [&] {
        std::ifstream status("/proc/" + std::to_string(service.Pid()) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6));
        return 0ull;
    }();
    StopService(service);
    EXPECT_EQ(CountNow("select count(*) from COMPUTERS where ComputerID >= 5000"), 0);
    EXPECT_EQ(CountNow("select count(*) from COMPUTERS where ComputerID < 5000"), 20);
    EXPECT_TRUE(std::filesystem::exists(root_->Path() + "/bad/0000000000000001"));
    EXPECT_TRUE(std::filesystem::exists(root_->Path() + "/bad/0000000000000002"));
    EXPECT_GT(peakKiB, 0u);
    // Below the bomb's 256 MiB, so the bomb was never held whole; the checked
    // build's position-independent program starts at about 100 MiB resident.
    EXPECT_LT(peakKiB, 192u * 1024) << "peak resident memory in KiB";
    RecordProperty("PeakMemoryKiB", std::to_string(peakKiB));
}

// A bomb of archives nested in archives, each level holding hundreds of
// copies of the one below, checksums right: a few kilobytes that would
// decompress to 32 GB. Its copies are passed over, so it costs one copy of
// each level, and it is set aside at once with the line that says so; the
// ordinary reports after it in name order go in meanwhile. (A bomb of
// archives that are no copies stops at the file's bound, 64 MiB of all its
// levels: BufferDirectoryScanTest.cpp.)
TEST_F(ReportIngestServiceTest, NestedArchiveBombIsKeptAsBadDocumentAndTheReportsBesideItGoIn) {
    std::string bomb = MakeReportBundle({std::string(200000, 'a')});
    for (int level = 0; level < 2; ++level) bomb = MakeReportBundle(std::vector<std::string>(400, bomb));
    ASSERT_LT(bomb.size(), 4096u);
    std::ofstream(buffer_ + "/0000000000000001", std::ios::binary) << bomb;
    ReportGeneratorOptions options;
    options.ComputerCount = 20;
    ReportGenerator generator(options);
    const std::vector<std::string> reports = generator.MakeRound(true);
    WritePlainReportFiles(FileLocation(buffer_), std::vector<std::string>(reports.begin(), reports.begin() + 10), 2);
    WriteReportBundleFile(FileLocation(buffer_ + "/0000000000000100"),
                          std::vector<std::string>(reports.begin() + 10, reports.end()));

    service_test::ChildProcess service(kReportIngest, {"-d"}, {{"NOTIFY_SOCKET", ""}});
    ASSERT_TRUE(WaitUntilWithinWork([&] { return BufferFiles() == 0; }, service.Pid(), std::chrono::seconds(60)))
        << Log();
    StopService(service);
    EXPECT_EQ(CountNow("select count(*) from COMPUTERS"), 20);
    EXPECT_TRUE(std::filesystem::exists(root_->Path() + "/bad/0000000000000001"));
    EXPECT_NE(Log().find(buffer_ + "/0000000000000001 in buffer; the archive was processed, but at least one part of "
                                   "it was discarded: 0 of its 1 reports went on, 1 were discarded, 798 copies of "
                                   "archives in it passed over; from a sender unknown."),
              std::string::npos)
        << Log();
}

void ReportIngestServiceTest::RunArchiveBombs(const std::vector<std::string>& senders, int rounds,
                                              const std::string& waitLine, ArchiveBombRun& run) {
    rootserver_program_test::RunningRootServer server(*root_);
    ASSERT_TRUE(server.IsRunning()) << server.Child().Output();
    const auto post = [&](const std::string& body, const std::string& source) {
        http_test::TestClient client(server.Port(), std::chrono::seconds(60), source.c_str());
        client.Send("POST /cgi-bin/vivazododuvo/PostResults.exe HTTP/1.1\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\n\r\n" + body);
        return client.ReceiveResponse().Header("x-vantrel-zazadivi-status") == "1";
    };
    // Fifteen archives alike but no copies (copies of one would be passed
    // over): each a message of 3.9 MB.
    std::vector<std::string> inner;
    for (char first = 'b'; first < 'b' + 15; ++first)
        inner.push_back(MakeReportBundle({first + std::string(3900000, 'a')}));
    const std::string bomb = MakeReportBundle(inner);
    ASSERT_LT(bomb.size(), 64u * 1024);
    for (int round = 0; round < rounds; ++round)
        for (const std::string& sender : senders) ASSERT_TRUE(post(bomb, sender));
    // The buffer holds the bombs alone so far: their names, to count the
    // ones left apart from the ordinary reports'.
    std::vector<std::filesystem::path> bombFiles;
    for (const auto& entry : std::filesystem::directory_iterator(buffer_)) bombFiles.push_back(entry.path());
    run.bombs = bombFiles.size();
    ASSERT_EQ(run.bombs, senders.size() * static_cast<std::size_t>(rounds));
    const auto bombsLeft = [&] {
        return static_cast<std::size_t>(std::count_if(bombFiles.begin(), bombFiles.end(),
                                                      [](const auto& path) { return std::filesystem::exists(path); }));
    };
    ReportGeneratorOptions options;
    options.ComputerCount = 10;
    ReportGenerator generator(options);
    for (const std::string& report : generator.MakeRound(true)) ASSERT_TRUE(post(report, "127.0.0.2"));

    const auto started = std::chrono::steady_clock::now();
    service_test::ChildProcess service(kReportIngest, {"-d"}, {{"NOTIFY_SOCKET", ""}});
    run.fewestLeftBeforeOrdinary = run.bombs;
    // Two bombs' decompression and parsing take the checked build about 16 s
    // of processor time; the bound is on that work, not on the wall clock.
    ASSERT_TRUE(WaitUntilWithinWork(
        [&] {
            const std::size_t left = bombsLeft();
            if (CountNow("select count(*) from COMPUTERS") == 10) return true;
            run.fewestLeftBeforeOrdinary = std::min(run.fewestLeftBeforeOrdinary, left);
            return false;
        },
        service.Pid(), std::chrono::seconds(120)))
        << "service processor time " << ProcessCPUMilliseconds(service.Pid()) << " ms\n"
        << Log();
    const auto ordinaryIn = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(WaitUntilWithinWork([&] { return Log().find(waitLine) != std::string::npos; }, service.Pid(),
                                    std::chrono::seconds(180)))
        << Log();
    // The figures of the run, for the record (not judged: they move with the machine).
    RecordProperty("OrdinaryReportsInMilliseconds",
                   std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(ordinaryIn).count()));
    RecordProperty("ServiceCPUMilliseconds", std::to_string(ProcessCPUMilliseconds(service.Pid())));
    StopService(service);
    run.leftAtEnd = bombsLeft();
}

// Many bombs from one sender: the filling service reads as many of its files
// as its budget of the period allows, each once, and lets the rest wait in
// the buffer directory, while the ordinary reports go into the database.
// Each bomb's messages fill a pass by themselves: the ordinary reports wait
// for two bombs at most, the one whose messages fill the first pass and the
// one read after them in the second; the later bombs wait behind every other
// sender's files. (A look after they went in may find a third gone: the
// budget of the period lets the next pass read one more at once.)
TEST_F(ReportIngestServiceTest, ManySmallArchiveBombsFromOneSenderWaitWhileOrdinaryReportsGoIn) {
    ASSERT_TRUE(
        WriteRegistryNumber(HKEY_LOCAL_MACHINE, kReportIngestKey, "MaximumDecompressedSenderBytes", 128u << 20));
    // A period far longer than the test, so that a slow machine's passes do
    // not reach the next one and read more bombs.
    ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, kReportIngestKey, "DecompressionPeriodSeconds", 3600));
    ArchiveBombRun run;
    ASSERT_NO_FATAL_FAILURE(RunArchiveBombs(std::vector<std::string>(50, "127.0.0.5"), 1,
                                            "Report archives from 127.0.0.5 wait for the next 3600 seconds", run));
    EXPECT_GE(run.fewestLeftBeforeOrdinary, run.bombs - 2) << Log();
    // Three bombs fit into the sender's 128 MiB of the period; the others wait.
    EXPECT_GE(run.leftAtEnd, run.bombs - 4);
    EXPECT_LE(run.leftAtEnd, run.bombs - 2);
}

// The same bombs from many senders, two each, each sender within its own
// budget: the archives of all senders together stop at their bound of the
// period, and once they have cost one file's bound the ordinary reports
// posted after them go in before any further archive: after two bombs that
// fill a pass each, as from one sender.
TEST_F(ReportIngestServiceTest, SmallArchiveBombsFromManySendersWaitWhileOrdinaryReportsGoIn) {
    ASSERT_TRUE(
        WriteRegistryNumber(HKEY_LOCAL_MACHINE, kReportIngestKey, "MaximumDecompressedAllSendersBytes", 128u << 20));
    ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, kReportIngestKey, "DecompressionPeriodSeconds", 3600));
    std::vector<std::string> senders;
    for (int sender = 0; sender < 25; ++sender) senders.push_back("127.0.1." + std::to_string(10 + sender));
    ArchiveBombRun run;
    ASSERT_NO_FATAL_FAILURE(RunArchiveBombs(
        senders, 2,
        "Report archives of every sender wait for the next 3600 seconds: all senders' archives decompressed ", run));
    EXPECT_GE(run.fewestLeftBeforeOrdinary, run.bombs - 2) << Log();
    // Three bombs (175 MB) pass the 128 MiB of all senders; the others wait.
    EXPECT_GE(run.leftAtEnd, run.bombs - 4);
    EXPECT_LE(run.leftAtEnd, run.bombs - 2);
}

// One service per buffer directory: a second one started on the same
// directory says so, naming it, and ends with status 1; the first goes on.
TEST_F(ReportIngestServiceTest, SecondServiceOnTheSameBufferDirectoryIsRefused) {
    service_test::ChildProcess first(kReportIngest, {"-d"}, {{"NOTIFY_SOCKET", ""}});
    ASSERT_TRUE(WaitUntil([&] { return Log().find("Connected to local database.") != std::string::npos; })) << Log();

    service_test::ChildProcess second(kReportIngest, {"-d"}, {{"NOTIFY_SOCKET", ""}});
    const int status = second.Finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << second.Output();
    const std::string sentence = "Another filling service is already working on the buffer directory " + buffer_ +
                                 "; only one may run on a buffer directory, so this one stops.";
    EXPECT_NE(second.Output().find(sentence), std::string::npos) << second.Output();
    EXPECT_NE(Log().find(sentence), std::string::npos) << Log();

    ReportGeneratorOptions options;
    options.ComputerCount = 10;
    ReportGenerator generator(options);
    WritePlainReportFiles(FileLocation(buffer_), generator.MakeRound(true), 1);
    ASSERT_TRUE(WaitUntil([&] { return BufferFiles() == 0; })) << Log();
    EXPECT_EQ(CountNow("select count(*) from COMPUTERS"), 10);
    StopService(first);
}

// Holds COMPUTERS locked against writers from a connection of its own,
// until released (rolled back).
// How many times part stands in text.
std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

class ComputersTableLock {
public:
    explicit ComputersTableLock(const TestDatabaseRole& role) : connection_(role.Connect()) {
        transaction_ = std::make_unique<ODBCTransaction>(connection_->GetODBCHandle());
        ExecuteSQLStatement(connection_->GetODBCHandle(), "LOCK TABLE COMPUTERS IN EXCLUSIVE MODE");
    }
    void Release() { transaction_.reset(); }

private:
    std::unique_ptr<DatabaseConnection> connection_;
    std::unique_ptr<ODBCTransaction> transaction_;
};

// A pass that waits for a lock longer than DatabaseLockTimeoutSeconds rolls
// back, leaves its files, and is tried again until the lock is let go.
TEST_F(ReportIngestServiceTest, PassHeldUpByALockTimesOutAndIsTriedAgain) {
    ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, kReportIngestKey, "DatabaseLockTimeoutSeconds", 1));
    ComputersTableLock lock(*role_);
    ReportGeneratorOptions options;
    options.ComputerCount = 30;
    ReportGenerator generator(options);
    WritePlainReportFiles(FileLocation(buffer_), generator.MakeRound(true), 1);

    service_test::ChildProcess service(kReportIngest, {"-d"}, {{"NOTIFY_SOCKET", ""}});
    ASSERT_TRUE(WaitUntil([&] {
        return Log().find("A fill pass waited too long for the database and was rolled back; trying again: ") !=
               std::string::npos;
    })) << Log();
    EXPECT_EQ(BufferFiles(), 30u);
    EXPECT_EQ(CountNow("select count(*) from COMPUTERS"), 0);

    lock.Release();
    ASSERT_TRUE(WaitUntil([&] { return BufferFiles() == 0; })) << Log();
    EXPECT_EQ(CountNow("select count(*) from COMPUTERS where ReportNumber = 1"), 30);
    StopService(service);
}

// SIGTERM while a pass waits for a lock (whose time-out is far away) cancels
// the wait: the service ends within seconds, its files left for the next
// start. With ten messages a pass, the next pass's files are being read
// meanwhile; they stay as well.
TEST_F(ReportIngestServiceTest, StopWhileAPassWaitsForALockEndsTheServicePromptly) {
    ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, kReportIngestKey, "DatabaseLockTimeoutSeconds", 3600));
    ReportGeneratorOptions options;
    options.ComputerCount = 30;
    ReportGenerator generator(options);
    WritePlainReportFiles(FileLocation(buffer_), generator.MakeRound(true), 1);

    std::size_t stops = 0;
    for (const std::uint32_t groupSize : {1000u, 10u}) {
        SCOPED_TRACE("messages a pass: " + std::to_string(groupSize));
        ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, kReportIngestKey, "MaximumMessageGroupSize", groupSize));
        ComputersTableLock lock(*role_);
        service_test::ChildProcess service(kReportIngest, {"-d"}, {{"NOTIFY_SOCKET", ""}});
        ASSERT_TRUE(WaitUntil([&] {
            return CountNow(
                       "select count(*) from pg_stat_activity where datname = current_database() and "
                       "wait_event_type = 'Lock'") > 0;
        })) << Log();
        const auto signalled = std::chrono::steady_clock::now();
        service.Signal(SIGTERM);
        // A service that does not end is killed after a minute, and fails.
        std::promise<void> ended;
        std::thread watchdog([&service, waited = ended.get_future()] {
            if (waited.wait_for(std::chrono::seconds(60)) == std::future_status::timeout) service.Signal(SIGKILL);
        });
        const int status = service.Finish();
        const auto took = std::chrono::steady_clock::now() - signalled;
        ended.set_value();
        watchdog.join();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << service.Output();
        EXPECT_LT(took, std::chrono::seconds(30));
        RecordProperty("StopMilliseconds" + std::to_string(groupSize),
                       std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
        ++stops;
        EXPECT_EQ(Occurrences(Log(), "The fill pass was stopped: "), stops) << Log();
        lock.Release();
        EXPECT_EQ(BufferFiles(), 30u);
        EXPECT_EQ(CountNow("select count(*) from COMPUTERS"), 0);
    }
}

TEST_F(ReportIngestServiceTest, DatabaseOutageLeavesTheBufferAsItWasAndTheServiceCatchesUp) {
    ReportGeneratorOptions options;
    options.ComputerCount = 50;
    ReportGenerator generator(options);
    WritePlainReportFiles(FileLocation(buffer_), generator.MakeRound(true), 1);
    service_test::ChildProcess service(kReportIngest, {"-d"}, {{"NOTIFY_SOCKET", ""}});
    ASSERT_TRUE(WaitUntil([&] { return BufferFiles() == 0; })) << Log();
    // The daily statements of the first cycle (re-indexing is their last step).
    ASSERT_TRUE(WaitUntil([&] { return Log().find("the results tables") != std::string::npos; })) << Log();

    // The database goes away: logins refused, sessions ended.
    role_->ExecuteAsAdministrator("ALTER ROLE " + role_->GetName() + " NOLOGIN");
    role_->TerminateSessions();
    WritePlainReportFiles(FileLocation(buffer_), generator.MakeRound(false), 100);
    ASSERT_TRUE(WaitUntil([&] { return Log().find("Unable to connect to database: ") != std::string::npos; })) << Log();
    EXPECT_EQ(BufferFiles(), 50u) << "no report file is taken while the database is away";

    role_->ExecuteAsAdministrator("ALTER ROLE " + role_->GetName() + " LOGIN");
    ASSERT_TRUE(WaitUntil([&] { return BufferFiles() == 0; })) << Log();
    EXPECT_EQ(CountNow("select count(*) from COMPUTERS where ReportNumber = 2"), 50);
    EXPECT_EQ(CountNow("select count(*) from ACTIONRESULTS where ReportNumber = 2"), 50 * 5);
    StopService(service);

    // The daily statements ran at the first cycle after the start and not
    // again in the connected run after the reconnect, the same day.
    const std::string log = Log();
    const auto count = [&log](const std::string& text) {
        std::size_t found = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++found;
        return found;
    };
    EXPECT_GE(count(" -- Connected to local database.\r\n"), 2u) << log;
    EXPECT_EQ(count("the results tables"), 1u) << log;
}

TEST_F(ReportIngestServiceTest, ReportTheDatabaseAlwaysRefusesDoesNotHoldUpTheOthers) {
    ReportGeneratorOptions options;
    options.ComputerCount = 20;
    ReportGenerator generator(options);
    const std::string poisoned = std::to_string(generator.ComputerID(7));
    Execute(
        "create function refuse_one() returns trigger language plpgsql as $$ begin "
        "if new.ComputerID = " +
        poisoned +
        " then raise exception 'refused for the test'; end if; "
        "return new; end $$");
    Execute("create trigger refuse before insert on ACTIONRESULTS for each row execute function refuse_one()");
    WritePlainReportFiles(FileLocation(buffer_), generator.MakeRound(true), 1);
    service_test::ChildProcess service(kReportIngest, {"-d"}, {{"NOTIFY_SOCKET", ""}});
    ASSERT_TRUE(WaitUntil([&] { return BufferFiles() == 0; })) << Log();
    EXPECT_EQ(CountNow("select count(*) from COMPUTERS"), 19);
    EXPECT_TRUE(std::filesystem::exists(root_->Path() + "/bad/" + FormatBufferFileName(8)));
    EXPECT_TRUE(WaitUntil([&] { return Log().find("; keeping it as a bad document: ") != std::string::npos; }))
        << Log();
    StopService(service);
}

// The database's computer ids are 32-bit signed numbers: a report for an id
// above 2147483647 cannot go in. Each such file is kept as a bad document
// with a line that names the id, and the reports beside them go in.
TEST_F(ReportIngestServiceTest, ReportsForIdsTheDatabaseCannotHoldAreKeptAsBadDocuments) {
    std::uint64_t next = 1;
    for (const std::uint32_t id : {2147483648u, 4294967295u}) {
        ReportGeneratorOptions options;
        options.ComputerCount = 1;
        options.FirstComputerID = id;
        next = WritePlainReportFiles(FileLocation(buffer_), ReportGenerator(options).MakeRound(true), next);
    }
    ReportGeneratorOptions soundOptions;
    soundOptions.ComputerCount = 5;
    next = WritePlainReportFiles(FileLocation(buffer_), ReportGenerator(soundOptions).MakeRound(true), next);
    // An archive of two reports: the one for 2147483649 is discarded, the
    // archive kept, the other one goes in.
    std::vector<std::string> records;
    for (const std::uint32_t id : {2147483649u, 2000u}) {
        ReportGeneratorOptions options;
        options.ComputerCount = 1;
        options.FirstComputerID = id;
        records.push_back(ReportGenerator(options).MakeRound(true).front());
    }
    const std::string archive = FormatBufferFileName(next);
    WriteReportBundleFile(FileLocation(buffer_ + "/_" + archive), records);
    std::filesystem::rename(buffer_ + "/_" + archive, buffer_ + "/" + archive);

    service_test::ChildProcess service(kReportIngest, {"-d"}, {{"NOTIFY_SOCKET", ""}});
    ASSERT_TRUE(WaitUntil([&] { return BufferFiles() == 0; })) << Log();
    EXPECT_EQ(CountNow("select count(*) from COMPUTERS"), 6);
    EXPECT_EQ(CountNow("select count(*) from COMPUTERS where (ComputerID < 1000 or ComputerID >= 1005) and "
                       "ComputerID <> 2000"),
              0);
    for (const std::string& file : {FormatBufferFileName(1), FormatBufferFileName(2), archive})
        EXPECT_TRUE(std::filesystem::exists(root_->Path() + "/bad/" + file)) << file;
    EXPECT_TRUE(WaitUntil([&] {
        return Log().find(
                   "Chunk of compressed file in buffer names a computer the database cannot hold; discarding "
                   "chunk.  (The report's computer id 2147483649 is beyond") != std::string::npos;
    })) << Log();
    for (const std::string id : {"2147483648", "4294967295"}) {
        EXPECT_TRUE(WaitUntil([&] {
            return Log().find(
                       " names a computer the database cannot hold; keeping it as a bad document: The "
                       "report's computer id " +
                       id + " is beyond the database's computer ids (at most 2147483647).") != std::string::npos;
        })) << Log();
    }
    StopService(service);
}

// Without the settings it needs the service does not start: it names what
// is missing on standard error and in its log and ends with status 1.
TEST_F(ReportIngestServiceTest, MissingSettingsStopTheServiceSayingWhichAndWithStatusOne) {
    struct Case {
        const char* key;
        const char* value;
        const char* named;
    };
    const Case cases[] = {
        {kReportIngestKey, "RevocationPath",
         "RevocationPath of HKLM\\Software\\Vantrel\\Veroridira Dezovu\\ReportIngest"},
        {kReportIngestDatabaseKey, "DSN", "DSN of HKLM\\Software\\Vantrel\\Veroridira Dezovu\\Database"},
    };
    for (const Case& missing : cases) {
        const std::string kept = ReadRegistryTextOr(HKEY_LOCAL_MACHINE, missing.key, missing.value, "");
        ASSERT_TRUE(DeleteRegistryValue(HKEY_LOCAL_MACHINE, missing.key, missing.value));
        service_test::ChildProcess service(kReportIngest, {"-d"}, {{"NOTIFY_SOCKET", ""}});
        const int status = service.Finish();
        ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, missing.key, missing.value, kept.c_str()));
        const std::string sentence = std::string("The filling service cannot start: ") + missing.named;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << service.Output();
        EXPECT_NE(service.Output().find(sentence), std::string::npos) << service.Output();
        EXPECT_NE(Log().find(sentence), std::string::npos) << Log();
        EXPECT_EQ(Log().find("Connected to local database."), std::string::npos) << Log();
    }
}

// Without a data source set, the default one is used where the machine
// defines it: here the private instance's section under the default's name.
TEST_F(ReportIngestServiceTest, WithoutADataSourceSetTheDefinedDefaultIsUsed) {
    const char* profile = std::getenv("ODBCINI");
    ASSERT_NE(profile, nullptr);
    std::ifstream original(profile);
    std::stringstream text;
    text << original.rdbuf();
    std::string renamed = text.str();
    const std::size_t section = renamed.find("\n[");
    ASSERT_NE(section, std::string::npos);
    renamed.replace(section + 1, renamed.find(']', section) - section, "[" + ReportIngestSettings().DSN + "]");
    const std::string defaultProfile = root_->Path() + "/odbc.ini";
    std::ofstream(defaultProfile) << renamed;

    const std::string kept = ReadRegistryTextOr(HKEY_LOCAL_MACHINE, kReportIngestDatabaseKey, "DSN", "");
    ASSERT_TRUE(DeleteRegistryValue(HKEY_LOCAL_MACHINE, kReportIngestDatabaseKey, "DSN"));
    service_test::ChildProcess service(kReportIngest, {"-d"}, {{"NOTIFY_SOCKET", ""}, {"ODBCINI", defaultProfile}});
    const bool connected = WaitUntil([&] { return Log().find("Connected to local database.") != std::string::npos; });
    StopService(service);
    ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, kReportIngestDatabaseKey, "DSN", kept.c_str()));
    EXPECT_TRUE(connected) << Log();
    EXPECT_EQ(Log().find("cannot start"), std::string::npos) << Log();
}

TEST_F(ReportIngestServiceTest, RevocationListsAreLoadedAtStartAndWrittenBackAtTheEnd) {
    const std::string revocation = root_->Path() + "/revocation";
    std::filesystem::create_directory(revocation);
    std::string first = MakeRevocationListDER(root_->Path() + "/pki", "IssuerOne");
    std::string second = MakeRevocationListDER(root_->Path() + "/pki", "IssuerTwo");
    ASSERT_FALSE(first.empty() || second.empty());
    if (second < first) std::swap(first, second);
    // The two lists against their set order: what the service writes back
    // puts them in order, which shows they went through its store.
    const std::string members = second + first;
    ASSERT_LT(members.size(), 0x10000u);
    const std::string reversed = std::string("\xA1\x82", 2) + static_cast<char>(members.size() >> 8) +
                                 static_cast<char>(members.size() & 0xFF) + members;
    std::ofstream(revocation + "/__revocationStore", std::ios::binary) << reversed;

    service_test::ChildProcess service(kReportIngest, {"-d"}, {{"NOTIFY_SOCKET", ""}});
    ASSERT_TRUE(WaitUntil([&] { return Log().find("Connected to local database.") != std::string::npos; })) << Log();
    StopService(service);
    const std::string stored = test_support::ReadWholeFile(revocation + "/__revocationStore");
    EXPECT_EQ(stored.substr(4), first + second);
    EXPECT_EQ(ReadX509CRLStack(ConstData(stored)).Size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(revocation + "/__revocationStore.tmp"));
}

TEST_F(ReportIngestServiceTest, DamagedRevocationStoreStopsTheServiceAndIsLeftAsItIs) {
    const std::string revocation = root_->Path() + "/revocation";
    std::filesystem::create_directory(revocation);
    std::ofstream(revocation + "/__revocationStore", std::ios::binary) << "not a revocation store";
    service_test::ChildProcess service(kReportIngest, {"-d"}, {{"NOTIFY_SOCKET", ""}});
    const int status = service.Finish();
    EXPECT_TRUE(WIFEXITED(status)) << service.Output();
    EXPECT_NE(Log().find("/__revocationStore is damaged and was not loaded"), std::string::npos) << Log();
    EXPECT_NE(Log().find("Unexpected exception: "), std::string::npos) << Log();
    EXPECT_EQ(Log().find("Connected to local database."), std::string::npos) << Log();
    EXPECT_EQ(test_support::ReadWholeFile(revocation + "/__revocationStore"), "not a revocation store");
}

}  // namespace
