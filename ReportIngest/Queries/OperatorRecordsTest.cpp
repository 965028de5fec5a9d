#include "ReportIngest/Queries/OperatorRecords.h"

#include <gtest/gtest.h>

#include "ReportIngest/Queries/IngestQueriesTestSupport.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"

namespace {

class OperatorRecordsTest : public IngestDatabaseTest {
protected:
    void AddUser(const std::string& name, int id, int deleted) {
        Execute(
            "insert into USERINFO (Username, UserCreationTime, LastLoginTime, UserID, UnmanagedAssetPrivilege, "
            "IsMaster, IsDeleted) values ('" +
            name + "', '2020-01-01', '2020-01-01', " + std::to_string(id) + ", 0, 0, " + std::to_string(deleted) + ")");
    }
};

TEST(OperatorRecords, ReportedAdministratorNamesBecomeTheComputersOperatorSet) {
    const UserIDMap users{{"alice", 1}, {"bob", 2}};
    ComputerAdministrators administrators{{7, {1}}};
    CollectComputerAdministrators(administrators, users, 5, {"alice", "mallory", "Bob"});
    EXPECT_EQ(administrators, (ComputerAdministrators{{5, {1}}, {7, {1}}}));
    // A second report for the same computer replaces its set.
    CollectComputerAdministrators(administrators, users, 5, {"bob"});
    EXPECT_EQ(administrators.at(5), (std::set<std::int32_t>{2}));
    // Names of no known operator leave the computer with nobody.
    CollectComputerAdministrators(administrators, users, 5, {"nobody"});
    EXPECT_TRUE(administrators.at(5).empty());
    EXPECT_EQ(administrators.count(5), 1u);
}

TEST_F(OperatorRecordsTest, OnlyLiveOperatorsCountAsActive) {
    AddUser("alice", 1, 0);
    AddUser("bob", 2, 1);
    EXPECT_TRUE(CountActiveUsersNamed(Handle(), "alice"));
    EXPECT_FALSE(CountActiveUsersNamed(Handle(), "bob"));
    EXPECT_FALSE(CountActiveUsersNamed(Handle(), "carol"));
    EXPECT_FALSE(CountActiveUsersNamed(Handle(), "alice' or '1'='1"));
}

TEST(OperatorRecords, SignedPasswordValuesRunToTheirLineEnd) {
    struct Case {
        const char* text;
        const char* key;
        bool found;
        const char* value;
    };
    for (const Case& c :
         {Case{"Username: alice\r\nPassword: 0a0b\r\n", "Password: ", true, "0a0b"},
          Case{"Username: alice\r\nPassword: 0a0b\r\n", "Username: ", true, "alice"},
          Case{"Username: alice", "Username: ", true, "alice"}, Case{"Username: ", "Username: ", true, ""},
          Case{"x Username: al\n", "Username: ", true, "al"}, Case{"Password: 1", "Username: ", false, ""},
          Case{"", "Username: ", false, ""}, Case{"User", "Username: ", false, ""}}) {
        std::string value;
        EXPECT_EQ(ReadSignedPasswordValue(c.text, c.key, value), c.found) << c.text;
        if (c.found) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(OperatorRecords, SignedPasswordTextsNeedAllFourKeys) {
    SignedPasswordRecord record;
    ASSERT_TRUE(
        ParseSignedPasswordText("Username: alice\r\nPassword: 0A0b0c\r\nManyVersion: 1.2\r\nIsDeleted: 0\r\n", record));
    EXPECT_EQ(record.Username, "alice");
    EXPECT_EQ(record.Password, "0A0b0c");
    EXPECT_EQ(record.Version, (ManyVersion{1, 2, 0}));
    EXPECT_FALSE(record.IsDeleted);

    for (const char* deleted : {"IsDeleted: 1\r\n", "IsDeleted:  -2\r\n", "IsDeleted: 7x\r\n"}) {
        SignedPasswordRecord flagged;
        EXPECT_TRUE(ParseSignedPasswordText(std::string("Username: a\r\nPassword: 00\r\nManyVersion: 1\r\n") + deleted,
                                            flagged));
        EXPECT_TRUE(flagged.IsDeleted) << deleted;
    }
    SignedPasswordRecord notANumber;
    EXPECT_TRUE(
        ParseSignedPasswordText("Username: a\r\nPassword: 00\r\nManyVersion: 1\r\nIsDeleted: no\r\n", notANumber));
    EXPECT_FALSE(notANumber.IsDeleted);

    SignedPasswordRecord incomplete;
    EXPECT_FALSE(ParseSignedPasswordText("Username: a\r\nPassword: 00\r\nManyVersion: 1\r\n", incomplete));
}

std::string PasswordText(const std::string& user, const std::string& hash, const std::string& version, int deleted) {
    return "Username: " + user + "\r\nPassword: " + hash + "\r\nManyVersion: " + version +
           "\r\nIsDeleted: " + std::to_string(deleted) + "\r\n";
}

TEST(OperatorRecords, LoginChangesFollowTheRowTheTextAndTheCurrentHash) {
    const std::string hash("\x01\x02\xab", 3);
    std::vector<std::string> asked;
    const auto reader = [&](std::optional<std::string> answer) {
        return LoginPasswordHashReader([&asked, answer](const std::string& user) {
            asked.push_back(user);
            return answer;
        });
    };
    ReplicatedOperatorRow row{"jane", false, ManyVersion{1, 2}, false};
    const std::string text = PasswordText("jane", "01 02 AB", "1.2.0", 0);

    // New on the destination: made.
    EXPECT_EQ(DecideLoginChange(row, text, reader(std::nullopt)), (LoginChange{LoginChangeKind::Create, "jane", hash}));
    EXPECT_TRUE(asked.empty());
    // Existed with the same hash: nothing; with another: replaced; without a
    // login: made.
    row.ExistedBefore = true;
    EXPECT_EQ(DecideLoginChange(row, text, reader(hash)), std::nullopt);
    EXPECT_EQ(DecideLoginChange(row, text, reader(std::string("\x01\x02"))),
              (LoginChange{LoginChangeKind::Replace, "jane", hash}));
    EXPECT_EQ(DecideLoginChange(row, text, reader(std::nullopt)), (LoginChange{LoginChangeKind::Create, "jane", hash}));
    EXPECT_EQ(asked, (std::vector<std::string>{"jane", "jane", "jane"}));

    // Deleted in both: dropped; in one of them only: left alone.
    row.IsDeleted = true;
    EXPECT_EQ(DecideLoginChange(row, PasswordText("jane", "0102ab", "1.2", 1), reader(hash)),
              (LoginChange{LoginChangeKind::Drop, "jane", ""}));
    EXPECT_EQ(DecideLoginChange(row, text, reader(hash)), std::nullopt);
    row.IsDeleted = false;
    EXPECT_EQ(DecideLoginChange(row, PasswordText("jane", "0102ab", "1.2", 1), reader(hash)), std::nullopt);

    // Another operator's text, or one without every key, is ignored silently.
    EXPECT_EQ(DecideLoginChange(row, PasswordText("bob", "0102ab", "1.2", 0), reader(hash)), std::nullopt);
    EXPECT_EQ(DecideLoginChange(row, "Username: jane\r\nPassword: 00\r\n", reader(hash)), std::nullopt);
}

TEST(OperatorRecords, AVersionMismatchIsLoggedAndChangesNoLogin) {
    CapturedLines record;
    std::optional<LoginChange> change;
    {
        LogWriterRegistration registration(
            std::make_unique<CapturingLogWriter>(record, std::initializer_list<std::string>{"critical"}));
        change = DecideLoginChange(ReplicatedOperatorRow{"jane", false, ManyVersion{1, 3}, false},
                                   PasswordText("jane", "0102", "1.2", 0),
                                   [](const std::string&) { return std::optional<std::string>(); });
    }
    EXPECT_EQ(change, std::nullopt);
    EXPECT_EQ(record.Lines(), (std::vector<std::string>{"ManyVersions do not match for user: jane"}));
}

TEST(OperatorRecords, PasswordHashesStopAt512Bytes) {
    const std::string longHash(2 * 600, 'f');
    const auto change = DecideLoginChange(ReplicatedOperatorRow{"jane", false, ManyVersion{1}, false},
                                          PasswordText("jane", longHash, "1", 0),
                                          [](const std::string&) { return std::optional<std::string>(); });
    ASSERT_TRUE(change.has_value());
    EXPECT_EQ(change->Password, std::string(512, '\xff'));
}

}  // namespace
