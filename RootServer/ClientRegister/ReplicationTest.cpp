// Registration replication: the record and server-sequence documents, the
// replication server list file, and the list operations that select and
// apply replicated records.

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "RootServer/ClientRegister/ClientRegisterTestSupport.h"
#include "RootServer/ClientRegister/ClientRegistrationList.h"
#include "RootServer/ClientRegister/ReplicationFormats.h"
#include "RootServer/ClientRegister/ReplicationFormatsInternal.h"
#include "RootServer/ClientRegister/ReplicationServerList.h"
#include "Sharewell/XML/XMLTreeParser.h"

namespace {

using namespace clientregister_test;

ReplicationRecord Record(std::uint64_t id, std::uint32_t origin, std::uint64_t sequence,
                         std::uint32_t registrationSequence = 1) {
    ReplicationRecord record;
    record.computerID = id;
    record.parentID = 99;
    record.isRelay = id % 2 == 0;
    record.registrationTime = Instant(static_cast<std::int64_t>(std::time(nullptr)) * 1000000);
    record.registrationSequence = registrationSequence;
    record.canHandleMVPings = true;
    record.originServer = origin;
    record.originSequence = sequence;
    record.throughRelay = true;
    return record;
}

TEST(ReplicationFormats, RecordListIsWrittenAndReadBack) {
    ReplicationRecord first = Record(18446744073709551615ull, 3, 11);
    first.registrationTime = Instant(1577836800LL * 1000000);
    const std::string document = WriteReplicationRecordList({first, Record(2, 4, 5)});
    EXPECT_EQ(document.substr(0, document.find("\r\n\t<ReplicationRecord ClientID=\"2\"")),
              "<?xml version=\"1.0\"?>\r\n<ReplicationRecordList>\r\n\t<ReplicationRecord "
              "ClientID=\"18446744073709551615\" ParentID=\"99\" IsRelay=\"False\" RegTime=\"Wed, 01 Jan 2020 "
              "00:00:00 +0000\" RegSequenceNumber=\"1\" CanHandleMVPings=\"True\" OriginServer=\"3\" "
              "OriginSequence=\"11\"></ReplicationRecord>");
    std::vector<ReplicationRecord> back;
    ReadReplicationRecordList(ConstData(document), back);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], first);  // address 0 and through-relay set: neither travels
    EXPECT_EQ(back[1], Record(2, 4, 5));
}

TEST(ReplicationFormats, FlagsAndMissingAttributesReadAsTheServersDo) {
    const std::pair<const char*, bool> flags[] = {{"1", true},  {"True", true},   {"TRUE", true}, {"7", true},
                                                  {"0", false}, {"False", false}, {"yes", false}, {"", false}};
    for (const auto& [text, expected] : flags) {
        const std::string document = std::string("<L><R ClientID=\"1\" ParentID=\"0\" IsRelay=\"") + text +
                                     "\" RegTime=\"Wed, 01 Jan 2020 00:00:00 +0000\" RegSequenceNumber=\"0\" "
                                     "OriginServer=\"1\" OriginSequence=\"1\"/></L>";
        std::vector<ReplicationRecord> records;
        ReadReplicationRecordList(ConstData(document), records);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].isRelay, expected) << text;
        EXPECT_FALSE(records[0].canHandleMVPings);
    }
    std::vector<ReplicationRecord> records;
    EXPECT_THROW(
        ReadReplicationRecordList(ConstData("<L><R ClientID=\"1\" ParentID=\"0\" RegTime=\"Wed, 01 Jan 2020 "
                                            "00:00:00 +0000\" RegSequenceNumber=\"0\" OriginServer=\"1\"/></L>"),
                                  records),
        NotANumeral);
    try {
        ReadReplicationRecordList(ConstData("<L><R"), records);
        FAIL();
    } catch (const ExceptionPL& e) {
        EXPECT_STREQ(e.what(), "Invalid ReplicationRecords File: parsing error\n");
    }
}

TEST(ReplicationFormats, ServerSequenceListNamesEachServerInOrder) {
    EXPECT_EQ(WriteServerSequenceList({{7, 10}, {3, 18446744073709551615ull}}),
              "<?xml version=\"1.0\"?>\r\n<ServerSequenceList>\r\n\t<ServerSequence ServerID=\"3\" "
              "SequenceNumber=\"18446744073709551615\"></ServerSequence>\r\n\t<ServerSequence ServerID=\"7\" "
              "SequenceNumber=\"10\"></ServerSequence>\r\n</ServerSequenceList>");
    EXPECT_EQ(WriteServerSequenceList({}), "<?xml version=\"1.0\"?>\r\n<ServerSequenceList></ServerSequenceList>");
}

// ---- The replication server list file ----

class ServerListTest : public ::testing::Test {
protected:
    std::string Path() const { return folder_.Path() + "/ReplicationServerList.xml"; }
    ReplicationServerList Load() {
        ReplicationServerList list;
        list.SetPathAndLoad(Path());
        return list;
    }

    TemporaryInstallationRoot folder_;
};

TEST_F(ServerListTest, EntriesTakeTheirAddressFromTheURLOrTheName) {
    WriteText(Path(),
              "<ReplicationServerList>"
              "<ReplicationServer ServerID=\"2\" ServerName=\"alpha\"/>"
              "<X ServerID=\"1\" ServerURL=\"http://beta.example\" ServerName=\"ignored\" ServerPort=\"9\" "
              "LastUpdateServerID=\"1\" Connected=\"yes\" LastUpdateTime=\"Wed, 01 Jan 2020 00:00:00 +0000\"/>"
              "<ReplicationServer ServerID=\"3\" ServerURL=\"http://gamma:8080/x/\" Connected=\"No\"/>"
              "</ReplicationServerList>");
    const ReplicationServerList list = Load();
    ASSERT_EQ(list.GetEntries().size(), 3u);
    const ReplicationServerEntry& alpha = list.Get(2);
    EXPECT_EQ(alpha.serverURL, "http://alpha:52311/");
    EXPECT_EQ(alpha.serverPort, 52311u);
    EXPECT_FALSE(alpha.connected);
    const ReplicationServerEntry& beta = list.Get(1);
    EXPECT_EQ(beta.serverURL, "http://beta.example/");
    EXPECT_EQ(beta.serverName, "beta.example");
    EXPECT_EQ(beta.serverPort, 80u);
    EXPECT_TRUE(beta.connected);
    EXPECT_EQ(beta.lastUpdateServerID, 1u);
    EXPECT_EQ(beta.lastUpdateTime, Instant(1577836800LL * 1000000));
    EXPECT_EQ(list.Get(3).serverPort, 8080u);
    EXPECT_EQ(list.Get(3).serverName, "gamma");
    try {
        list.Get(4);
        FAIL();
    } catch (const ExceptionPL& e) {
        EXPECT_STREQ(e.what(), "ReplicationServerList Error: ID Not Found");
    }
}

TEST_F(ServerListTest, FailuresLeaveWhatTheirKindSays) {
    const std::pair<const char*, const char*> cases[] = {
        {"<L><S ServerID=\"1\" ServerName=\"a\"/><S ServerID=\"1\" ServerName=\"b\"/></L>",
         "Invalid ReplicationServerList File: duplicate server id\n"},
        {"<L><S ServerID=\"1\"", "Invalid ReplicationServerList File: parsing error\n"},
        {"<L><S ServerID=\"1\" ServerName=\"a\"/><S ServerID=\"2\"/></L>",
         "No serverURL, nor ServerName, specified in ReplicationServerList XML"},
    };
    for (const auto& [text, message] : cases) {
        WriteText(Path(), text);
        ReplicationServerList list;
        try {
            list.SetPathAndLoad(Path());
            FAIL() << text;
        } catch (const ExceptionPL& e) {
            EXPECT_STREQ(e.what(), message);
        }
        // A failing entry keeps what was read before it; the others leave nothing.
        EXPECT_EQ(list.GetEntries().size(), std::string(message).rfind("No serverURL", 0) == 0 ? 1u : 0u) << text;
    }
}

TEST_F(ServerListTest, MissingFileIsRestoredFromItsBackup) {
    EXPECT_TRUE(Load().GetEntries().empty());
    WriteText(folder_.Path() + "/ReplicationServerList.bak", "<L><S ServerID=\"5\" ServerName=\"e\"/></L>");
    EXPECT_TRUE(Load().Contains(5));
    EXPECT_TRUE(std::filesystem::exists(Path()));
}

// ---- The list's replication operations ----

class ReplicationListTest : public ::testing::Test {
protected:
    ReplicationListTest() { SetSetting("ThisServerID", "1"); }
    std::unique_ptr<ClientRegistrationList> MakeList() {
        return std::make_unique<ClientRegistrationList>(ClientRegisterConfiguration());
    }
    ClientRegisterRoot root_;
};

TEST_F(ReplicationListTest, RecordsNewerThanTheAskedSequencesAreSent) {
    auto list = MakeList();
    list->ApplyReplicatedRecords({Record(100, 3, 10), Record(101, 3, 11), Record(102, 3, 12), Record(103, 4, 50)});
    std::uint64_t own = 0;
    list->Register(own, 0, false, false, Address(10, 0, 0, 1), 0, false);

    std::vector<std::uint64_t> ids;
    for (const ReplicationRecord& record : list->GetRecordsNewerThan({{3, 10}})) ids.push_back(record.computerID);
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{101, 102}));
    EXPECT_EQ(list->GetRecordsNewerThan({{1, 0}}).size(), 1u);
    EXPECT_TRUE(list->GetRecordsNewerThan({{9, 0}}).empty());
    EXPECT_EQ(list->CopyServerSequenceMap(), (ServerSequenceMap{{1, 1}, {3, 12}, {4, 50}}));
}

TEST_F(ReplicationListTest, ReplicatedRecordReplacesOnlyAnOlderRegistration) {
    auto list = MakeList();
    ReplicationRecord record = Record(200, 3, 10, 5);
    record.registrationTime = Instant(1700000000LL * 1000000 + 999999);
    list->ApplyReplicatedRecord(record);
    ClientRegistrationListItem item;
    ASSERT_TRUE(list->GetItem(200, item));
    EXPECT_EQ(item.registrationTime, 1700000000u);  // whole seconds
    EXPECT_TRUE(item.throughRelay);
    EXPECT_EQ(item.address, 0u);
    list->SetResendReport(200, 8, 9);

    // Same registration sequence: only the server sequence map moves.
    ReplicationRecord same = Record(200, 3, 20, 5);
    same.parentID = 1234;
    list->ApplyReplicatedRecord(same);
    ASSERT_TRUE(list->GetItem(200, item));
    EXPECT_EQ(item.parentID, 99u);
    EXPECT_EQ(list->CopyServerSequenceMap().at(3), 20u);

    // A newer one replaces it and keeps the pending command.
    ReplicationRecord newer = Record(200, 4, 21, 6);
    newer.parentID = 1234;
    list->ApplyReplicatedRecord(newer);
    ASSERT_TRUE(list->GetItem(200, item));
    EXPECT_EQ(item.parentID, 1234u);
    EXPECT_EQ(item.originServer, 4u);
    EXPECT_TRUE(item.resendPending);
    EXPECT_EQ(item.reportSequence, 8u);
    EXPECT_EQ(list->GetChildCount(1234), 1u);
    EXPECT_EQ(list->GetChildCount(99), 0u);
    // Replicated records keep their origin: this server's counter stays.
    EXPECT_EQ(list->GetChangeCounter(), 0u);
}

TEST_F(ReplicationListTest, PostedServerListReplacesTheFileAndNamesItsServers) {
    auto list = MakeList();
    const std::string posted = root_.Path() + "/posted.xml";
    WriteText(posted, "<L><S ServerID=\"1\" ServerName=\"127.0.0.1\"/><S ServerID=\"6\" ServerName=\"f\"/></L>");
    list->ReplaceReplicationServerList(posted);
    EXPECT_EQ(ReadText(root_.ServerListPath()), ReadText(posted));
    EXPECT_TRUE(list->CopyReplicationServerList().Contains(6));
    EXPECT_EQ(list->CopyServerSequenceMap(), (ServerSequenceMap{{1, 0}, {6, 0}}));

    WriteText(posted, "<L><S");
    EXPECT_THROW(list->ReplaceReplicationServerList(posted), ExceptionPL);
    EXPECT_EQ(list->CopyServerSequenceMap(), (ServerSequenceMap{{1, 0}, {6, 0}}));
}

TEST_F(ReplicationListTest, FirstPostedServerListCreatesTheDataFolder) {
    auto list = MakeList();
    const std::string posted = root_.Path() + "/posted.xml";
    WriteText(posted, "<L><S ServerID=\"1\" ServerName=\"127.0.0.1\"/><S ServerID=\"7\" ServerName=\"g\"/></L>");
    std::filesystem::remove_all(root_.Directory());
    list->ReplaceReplicationServerList(posted);
    EXPECT_EQ(ReadText(root_.ServerListPath()), ReadText(posted));
    EXPECT_TRUE(list->CopyReplicationServerList().Contains(7));
}

}  // namespace
