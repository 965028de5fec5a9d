// The UDP notification queue: how notifications for one computer coalesce,
// the batches it takes, the packet's bytes, and the datagrams a real socket
// on loopback receives.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <vector>

#include "RootServer/ClientRegister/ClientRegisterTestSupport.h"
#include "RootServer/ClientRegister/CommandHistory.h"
#include "RootServer/ClientRegister/NotificationPacket.h"
#include "RootServer/ClientRegister/NotificationPacketInternal.h"
#include "RootServer/ClientRegister/PingForwarding.h"
#include "RootServer/ClientRegister/PingForwardingInternal.h"
#include "RootServer/ClientRegister/PingQueue.h"
#include "RootServer/ClientRegister/PingTypes.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/TestSupport/ScriptedHTTPPeer.h"

namespace {

std::vector<QueuedPing> Packets(const std::vector<QueuedPing>& added) {
    PendingPings pings;
    for (const QueuedPing& ping : added) pings.Add(ping);
    return pings.ListPackets();
}

TEST(PendingPings, NotificationsOfOnePlaceCoalesce) {
    // A second GatherAction replaces the first.
    EXPECT_EQ(Packets({{2, 10, 0, 100}, {2, 11, 0, 102}}), (std::vector<QueuedPing>{{2, 11, 0, 102}}));
    // DownloadAvailable is kept per action.
    EXPECT_EQ(Packets({{8, 5, 0, 100}, {8, 6, 0, 102}, {8, 5, 0, 104}}),
              (std::vector<QueuedPing>{{8, 5, 0, 104}, {8, 6, 0, 102}}));
    // ResendReport merges: smallest first argument, largest second.
    EXPECT_EQ(Packets({{12, 5, 1, 100}, {12, 3, 9, 102}}), (std::vector<QueuedPing>{{12, 3, 9, 102}}));
    // GatherHash by site checksum, the rest by type.
    EXPECT_EQ(Packets({{9, 1, 70, 100}, {9, 2, 70, 102}, {9, 3, 71, 104}, {1, 0, 0, 106}, {1, 4, 0, 108}}),
              (std::vector<QueuedPing>{{9, 2, 70, 102}, {9, 3, 71, 104}, {1, 4, 0, 108}}));
}

TEST(PendingPings, PacketsComeInTheirFixedOrder) {
    const std::vector<QueuedPing> packets = Packets(
        {{14, 1, 0, 2}, {8, 1, 0, 4}, {16, 1, 3, 6}, {9, 1, 3, 8}, {12, 1, 1, 10}, {13, 1, 0, 12}, {2, 1, 0, 14}});
    std::vector<std::uint32_t> types;
    for (const QueuedPing& ping : packets) types.push_back(ping.type);
    EXPECT_EQ(types, (std::vector<std::uint32_t>{2, 13, 12, 9, 16, 8, 14}));
}

TEST(PendingPings, TypesWithoutAPlaceAreNotQueued) {
    PendingPings pings;
    for (std::uint32_t type : {0u, 15u, 17u, 18u, 19u, 20u}) EXPECT_FALSE(pings.Add({type, 1, 1, 1})) << type;
    EXPECT_EQ(pings.PacketCount(), 0u);
}

TEST(NotificationPacket, HasItsExactBytes) {
    EXPECT_EQ(BuildPingPacket(1, 0x01020304, 0x0A0B0C0D, 0xA1B2C3D4), std::string("VNT1"
                                                                                  "0"
                                                                                  "\xA1\xB2\xC3\xD4"
                                                                                  "\x00\x00\x00\x01"
                                                                                  "\x01\x02\x03\x04"
                                                                                  "DONE",
                                                                                  21));
    EXPECT_EQ(BuildPingPacket(10, 7, 0x0A0B0C0D, 2), std::string("VNT1"
                                                                 "1"
                                                                 "\x00\x00\x00\x02"
                                                                 "\x00\x00\x00\x0A"
                                                                 "\x00\x00\x00\x07"
                                                                 "\x0A\x0B\x0C\x0D"
                                                                 "DONE",
                                                                 25));
    for (std::uint32_t type = 1; type <= 19; ++type) {
        const bool second = type == 9 || type == 10 || type == 11 || type == 16;
        EXPECT_EQ(BuildPingPacket(type, 0, 0, 1).size(), second ? 25u : 21u) << type;
    }
}

TEST(PingSequenceNumbers, LowBitTellsTheKindOfTheType) {
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(NewPingSequenceNumber(12) & 1u, 0u);
        EXPECT_EQ(NewPingSequenceNumber(13) & 1u, 1u);
        EXPECT_NE(NewPingSequenceNumber(1), 0u);
    }
    EXPECT_EQ(PingTypeFromName("GATHER"), 1u);
    EXPECT_EQ(PingTypeFromName("gatherhasite"), 19u);
    EXPECT_THROW(PingTypeFromName("GatherActionMV"), ExceptionPL);
}

TEST(CommandRecord, KeepsTheLastCommandsOfEachKind) {
    CommandRecord record;
    record.Update(kPingResendReport, 5, 1, 100);
    record.Update(kPingResendReport, 3, 9, 102);
    record.Update(kPingResendReport, 4, 2, 104);
    record.Update(kPingForceRefresh, 8, 0, 106);
    record.Update(kPingForceRefreshMV, 6, 0, 108);
    record.Update(kPingRegister, 0, 0, 110);
    record.Update(kPingGather, 1, 1, 112);
    EXPECT_EQ(record, (CommandRecord{110, 108, 6, 8, 104, 3, 9}));
}

// ---- Batches ----

class PingQueueTest : public ::testing::Test {
protected:
    void SetUp() override { PingQueue::The().Clear(); }
    void TearDown() override { PingQueue::The().Clear(); }

    // Every computer has the address 10.0.0.<id>, except those listed as unknown.
    PingAddressLookup Lookup(std::vector<std::uint64_t> unknown = {}) {
        return [unknown](std::uint64_t computer) -> std::uint32_t {
            for (std::uint64_t u : unknown) {
                if (u == computer) throw std::runtime_error("Unknown client id");
            }
            return (10u << 24) | static_cast<std::uint32_t>(computer);
        };
    }
};

TEST_F(PingQueueTest, BatchTakesComputersUntilTheLimitAndGoesRoundRobin) {
    LogCapture critical({"critical"});
    PingQueue& queue = PingQueue::The();
    for (std::uint64_t id = 1; id <= 10; ++id) {
        queue.Add(1, 0, 0, id, 100);
        if (id % 2 == 0) queue.Add(3, 0, 0, id, 102);  // two packets for even ids
    }
    auto ids = [](const std::vector<PingBatchEntry>& batch) {
        std::vector<std::uint64_t> out;
        for (const PingBatchEntry& entry : batch) out.push_back(entry.computer);
        return out;
    };
    // 1 (1 packet) + 2 (2) + 3 (1) = 4: the limit is reached.
    EXPECT_EQ(ids(queue.TakeBatch(4, Lookup())), (std::vector<std::uint64_t>{1, 2, 3}));
    // The last computer may pass the limit; computer 5 has no address.
    EXPECT_EQ(ids(queue.TakeBatch(2, Lookup({5}))), (std::vector<std::uint64_t>{4}));
    queue.Add(1, 0, 0, 2, 104);  // behind the cursor now
    const std::vector<PingBatchEntry> rest = queue.TakeBatch(100, Lookup({5}));
    EXPECT_EQ(ids(rest), (std::vector<std::uint64_t>{6, 7, 8, 9, 10, 2}));
    EXPECT_EQ(rest.front().address, (10u << 24) | 6u);
    EXPECT_EQ(queue.Size(), 0u);
    // The dropped notifications leave a trace.
    EXPECT_TRUE(
        critical.HasLineStartingWith("Could not find the address of computer 5 to notify it: Unknown client id"))
        << testing::PrintToString(critical.Lines());
}

// A type that is never sent makes no entry for its computer, nor changes
// the entry a computer has.
TEST_F(PingQueueTest, ATypeThatIsNeverSentMakesNoEntry) {
    PingQueue& queue = PingQueue::The();
    for (std::uint32_t type : {0u, 15u, 17u, 18u, 19u}) queue.Add(type, 1, 0, 7, 100);
    EXPECT_EQ(queue.Size(), 0u);
    queue.Add(kPingRefresh, 0, 0, 7, 101);
    queue.Add(15, 1, 0, 7, 102);
    const std::vector<PingBatchEntry> batch = queue.TakeBatch(100, Lookup());
    ASSERT_EQ(batch.size(), 1u);
    EXPECT_EQ(batch[0].pings.ListPackets(), (std::vector<QueuedPing>{{kPingRefresh, 0, 0, 101}}));
}

TEST(PingForwarding, ANotificationThatCannotBeForwardedIsLogged) {
    clientregister_test::ClientRegisterRoot root;
    LogCapture critical({"critical"});
    ForwardedPing ping;
    ping.requestType = "NotifyClient";
    ping.typeName = "GatherAction";
    ping.computerID = 7;
    const std::uint16_t port = test_support::UnusedPort();
    ForwardPingRequest(ClientRegisterConfiguration(), "127.0.0.1", port, ping);
    ASSERT_TRUE(WaitForPingForwards(60000));
    EXPECT_TRUE(critical.HasLineStartingWith("Could not forward a notification to " +
                                             BuildForwardPingURL("127.0.0.1", port, ping) + ": "))
        << testing::PrintToString(critical.Lines());
}

using clientregister_test::UDPReceiver;

TEST_F(PingQueueTest, SendsEachPacketRepeatedToTheComputersAddress) {
    const std::uint32_t agent = (127u << 24) | 0x00000A07u;  // 127.0.10.7
    UDPReceiver receiver(agent);
    PingQueue& queue = PingQueue::The();
    queue.Add(kPingGatherHash, 3, 0xCAFEF00D, 7, 0x11223344);
    queue.Add(kPingRefresh, 0, 0, 7, 0x55667788);

    PingSendSettings settings;
    settings.port = receiver.Port();
    settings.repetitions = 2;
    std::vector<std::uint32_t> pauses;
    const std::uint64_t sent = queue.SendBatch(
        settings, [agent](std::uint64_t) { return agent; }, [&pauses](std::uint32_t ms) { pauses.push_back(ms); });
    EXPECT_EQ(sent, 4u);
    const std::string hash = BuildPingPacket(kPingGatherHash, 3, 0xCAFEF00D, 0x11223344);
    const std::string refresh = BuildPingPacket(kPingRefresh, 0, 0, 0x55667788);
    EXPECT_EQ(receiver.Receive(), hash);
    EXPECT_EQ(receiver.Receive(), hash);
    EXPECT_EQ(receiver.Receive(), refresh);
    EXPECT_EQ(receiver.Receive(), refresh);
    EXPECT_EQ(receiver.Receive(200), "");
    EXPECT_TRUE(pauses.empty());

    // An empty queue pauses once for BatchDelay.
    EXPECT_EQ(
        queue.SendBatch(
            settings, [agent](std::uint64_t) { return agent; }, [&pauses](std::uint32_t ms) { pauses.push_back(ms); }),
        0u);
    EXPECT_EQ(pauses, (std::vector<std::uint32_t>{1000}));
}

TEST_F(PingQueueTest, PausesWhenABatchPassesBatchCountWithRepetitions) {
    const std::uint32_t agent = (127u << 24) | 0x00000A08u;
    UDPReceiver receiver(agent);
    PingQueue& queue = PingQueue::The();
    for (std::uint64_t id = 1; id <= 50; ++id) queue.Add(kPingGather, 0, 0, id, 100);

    PingSendSettings settings;
    settings.port = receiver.Port();
    settings.batchCount = 100;
    settings.repetitions = 3;
    settings.batchDelay = 7;
    std::vector<std::uint32_t> pauses;
    // 100 / 3 = 33 packets are taken, each sent three times: 99 datagrams,
    // under BatchCount, so no pause yet.
    EXPECT_EQ(
        queue.SendBatch(
            settings, [agent](std::uint64_t) { return agent; }, [&pauses](std::uint32_t ms) { pauses.push_back(ms); }),
        99u);
    EXPECT_TRUE(pauses.empty());
    EXPECT_EQ(queue.Size(), 17u);
    // The count goes on between batches: the next batch passes 100 after
    // its first packet.
    EXPECT_EQ(
        queue.SendBatch(
            settings, [agent](std::uint64_t) { return agent; }, [&pauses](std::uint32_t ms) { pauses.push_back(ms); }),
        51u);
    EXPECT_EQ(pauses, (std::vector<std::uint32_t>{7}));
    int received = 0;
    while (!receiver.Receive(200).empty()) ++received;
    EXPECT_EQ(received, 150);
}

}  // namespace
