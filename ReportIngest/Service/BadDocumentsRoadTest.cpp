// The bad documents of the running filling service, posted through the
// running root server: one address sending junk as fast as it is set aside
// pushes out its own documents only; another sender's stay, and the
// documents kept stay within their bounds in number and in bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "ReportIngest/Service/FillServiceTestSupport.h"
#include "ReportIngest/Service/RoadTestSupport.h"
#include "RootServer/Testing/RunningRootServer.h"
#include "Sharewell/ReportSender/ReportSender.h"
#include "Windows/Registry/RegistryValues.h"
#include "Windows/Service/ServiceTestSupport.h"

namespace {

using fill_service_test::WaitUntil;

const std::string kBadDocumentsFillingService = VNT_REPORTINGEST_PATH;

class BadDocumentsRoadTest : public fill_service_test::FillServiceTest {
protected:
    // The files the service set aside so far, by their lines.
    std::size_t SetAside() const {
        const std::string log = Log();
        const std::string line = "Unexpected exception encountered parsing file ";
        std::size_t count = 0;
        for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
        return count;
    }
};

// Two junk posts of 5 KB from one address, then thirty of 50 KB from
// another, with ten documents and 200 KB kept at most. Before, the flood
// pushed the first address's documents out within its first posts, and
// files of one last-write time counted once against the number kept.
TEST_F(BadDocumentsRoadTest, OneAddressFloodingJunkPushesOutOnlyItsOwnBadDocuments) {
    const std::uint32_t keep = 10;
    const std::uint64_t bytes = 200 * 1024;
    ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, kReportIngestKey, "NumBadDocumentsToStore", keep));
    ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, kReportIngestKey, "MaximumBadDocumentsBytes",
                                    static_cast<std::uint32_t>(bytes)));
    rootserver_program_test::RunningRootServer server(*root_);
    ASSERT_TRUE(server.IsRunning()) << server.Child().Output();
    service_test::ChildProcess service(kBadDocumentsFillingService, {"-d"}, {{"NOTIFY_SOCKET", ""}});
    std::size_t posted = 0;
    const auto post = [&](const std::string& source, std::size_t size) {
        const std::string body = "not a report " + std::to_string(posted) + std::string(size, 'g');
        std::string answer = road_test::PostFrom(server.Port(), body, source);
        if (answer != "taken") {
            // Turned away while the address holds its share: again once the
            // service has set some aside.
            const std::size_t before = SetAside();
            ASSERT_TRUE(WaitUntil([&] { return SetAside() > before || BufferFiles() == 0; })) << answer;
            answer = road_test::PostFrom(server.Port(), body, source);
        }
        ASSERT_EQ(answer, "taken") << source;
        ++posted;
    };
    for (int index = 0; index < 2; ++index) ASSERT_NO_FATAL_FAILURE(post("127.0.7.2", 5 * 1024));
    ASSERT_TRUE(WaitUntil([&] { return SetAside() == 2; })) << Log();
    for (int index = 0; index < 30; ++index) ASSERT_NO_FATAL_FAILURE(post("127.0.7.1", 50 * 1024));
    ASSERT_TRUE(WaitUntil([&] { return SetAside() == posted && BufferFiles() == 0; })) << Log();
    StopService(service);

    std::size_t kept = 0;
    std::size_t others = 0;
    std::uint64_t held = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root_->Path() + "/bad")) {
        ++kept;
        held += entry.file_size();
        if (ReadReportSender(FileLocation(entry.path().string())) == "127.0.7.2") ++others;
    }
    EXPECT_EQ(others, 2u);
    EXPECT_LE(kept, keep);
    EXPECT_GT(kept, 2u);
    EXPECT_LE(held, bytes);
    RecordProperty("KeptOfTheOtherSender", std::to_string(others));
}

}  // namespace
