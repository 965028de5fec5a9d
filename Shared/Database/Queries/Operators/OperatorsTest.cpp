// Operators and their login roles on the private instance, with records
// signed by the openssl command line.

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <thread>

#include "Database/Interface/DatabaseQueryErrors.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Database/Queries/Operators/OperatorTestSupport.h"
#include "Database/Queries/Operators/Operators.h"
#include "Database/Queries/Operators/SCRAMVerifier.h"
#include "Database/Queries/Operators/SCRAMVerifierInternal.h"
#include "Database/Queries/TestSupport/QueryTestSupport.h"
#include "Sharewell/TestSupport/CommandLinePKI.h"

namespace {

// Fixture shared by the tests below. SetUp makes one signing identity, and the tests hand its
// certificate and sign_ together to CreateOperator, so a record is signed by the key the
// certificate belongs to.
class OperatorsTest : public QueryDatabaseTest {
protected:
    void SetUp() override {
        QueryDatabaseTest::SetUp();
        // Comes before any test body, since the tests create, read and drop logins through what
        // this installs.
        InstallOperatorLoginsForTest(*role_);
        signer_ = pki_.MakeOperator("Master", "Administrator", 7);
        // The lambda holds this and reads signer_ when called, not now, so it must not be used
        // after the fixture is gone.
        sign_ = [this](const std::string& text) { return pki_.Sign(text, signer_); };
    }
    // Reads the stored record straight from the table. The name is pasted into the SQL unescaped,
    // so it must hold no single quote.
    std::string Record(const std::string& name) {
        return QueryText("select SignedEncryptedPassword from USERINFO where Username = '" + name + "'");
    }

    TestOperatorNames names_;
    CommandLinePKI pki_;
    CommandLinePKI::Identity signer_;
    UserRecordSigner sign_;
};

}  // namespace

TEST(SCRAMVerifier, IsMadeAsTheServerMakesItAndRecordsCarryItInHex) {
    const std::string verifier = MakeSCRAMVerifier("secret");
    EXPECT_TRUE(IsSCRAMVerifier(verifier)) << verifier;
    // rfind from position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(verifier.rfind("SCRAM-SHA-256$4096:", 0), 0u);
    EXPECT_NE(MakeSCRAMVerifier("secret"), verifier);  // a new salt each time
    EXPECT_FALSE(IsSCRAMVerifier("md5abcdef"));
    // The whole text has to fit the form, so a correct verifier with anything after it is refused.
    EXPECT_FALSE(IsSCRAMVerifier(verifier + "'; drop table x; --"));
    EXPECT_FALSE(IsSCRAMVerifier(""));

    const std::string text = BuildSignedUserInfoText("Ann", "SCRAM", false, ManyVersion{1, 0, 2});
    // The verifier goes in as the hex of its bytes: S, C, R, A, M are 53, 43, 52, 41, 4d.
    EXPECT_EQ(text, "Username: Ann\nPassword: 534352414d\nManyVersion: 1,0,2\nIsDeleted: 0\n");
    // An empty verifier leaves nothing after "Password: ", which is how the record of a deleted
    // operator looks.
    EXPECT_EQ(BuildSignedUserInfoText("Ann", "", true, ManyVersion{3}),
              "Username: Ann\nPassword: \nManyVersion: 3\nIsDeleted: 1\n");
    EXPECT_EQ(BytesOfHex(HexOfBytes(verifier), 512), verifier);
    // Digits pair up across whatever is skipped: 4 and 1 give 0x41 "A", 4 and a give 0x4a "J", and
    // the z characters count for nothing.
    EXPECT_EQ(BytesOfHex("4 1-4a zz", 512), "AJ");
    // The third pair, 43, is complete but exceeds the limit of two bytes and is dropped.
    EXPECT_EQ(BytesOfHex("414243", 2), "AB");
}

TEST_F(OperatorsTest, ACreatedOperatorLogsInWithItsPasswordAndCarriesASignedRecord) {
    const std::string name = names_.Make();
    // Letters outside ASCII and a space make this a test of password preparation too: the verifier
    // made here has to agree with what a real login computes.
    CreateOperator(*connection_, name, "pässwörd 1", true, 1, signer_.certificate.Get(), sign_);
    EXPECT_TRUE(CanLogIn(role_->GetDatabase(), name, "pässwörd 1"));
    // Without this, a server that lets everyone in would pass the check above.
    EXPECT_FALSE(CanLogIn(role_->GetDatabase(), name, "wrong"));

    const std::string record = Record(name);
    EXPECT_NE(record.find("multipart/signed"), std::string::npos);
    // The comparison needs the verifier stored for the login; one made afresh from the same
    // password would have another salt and never match.
    const std::string verifier = GetSQLLoginPasswordHash(*connection_, name);
    EXPECT_TRUE(IsSCRAMVerifier(verifier));
    // The record names the login's own verifier and the row's version.
    EXPECT_NE(record.find("Username: " + name), std::string::npos);
    EXPECT_NE(record.find("Password: " + HexOfBytes(verifier)), std::string::npos);
    EXPECT_NE(record.find("ManyVersion: " + GetOperatorManyVersion(*connection_, name).ToText()), std::string::npos);
    EXPECT_NE(record.find("IsDeleted: 0"), std::string::npos);

    const UserInfo info = GetUserInfo(*connection_, name);
    EXPECT_TRUE(info.IsMaster());
    EXPECT_EQ(info.GetUnmanagedAssetPrivilege(), 1);
    // A new operator has a last login in 1970 until RecordOperatorLogin moves it to the present.
    EXPECT_EQ(info.GetLastLoginTime().year, 1970);
    RecordOperatorLogin(*connection_, name);
    EXPECT_GT(GetUserInfo(*connection_, name).GetLastLoginTime().year, 2000);
    bool isMaster = false;
    EXPECT_TRUE(GetOperatorIsMaster(*connection_, name, isMaster));
    EXPECT_TRUE(isMaster);
    EXPECT_FALSE(GetOperatorIsMaster(*connection_, "nobody", isMaster));
    EXPECT_FALSE(IsSQLLoginPasswordEmpty(*connection_, name));

    // Signing again keeps the verifier and moves the version on.
    const ManyVersion before = GetOperatorManyVersion(*connection_, name);
    // Only the name and the signer are passed, no password, so the verifier has to be taken over
    // from the login. The check below would fail on a newly made one, because its salt would
    // differ.
    ResignOperatorPassword(*connection_, name, sign_);
    EXPECT_TRUE(before < GetOperatorManyVersion(*connection_, name));
    EXPECT_NE(Record(name).find("Password: " + HexOfBytes(verifier)), std::string::npos);
}

TEST_F(OperatorsTest, DeletingAnOperatorEndsItsSessionsAndItsLogin) {
    const std::string name = names_.Make();
    CreateOperator(*connection_, name, "pw", false, 2, signer_.certificate.Get(), sign_);
    // Opens a session as the operator itself, in the test's own database, so that the deletion has
    // something to end.
    DatabaseConnectionSettings settings = DatabaseConnectionSettings::ForDSN(EnsurePrivateDatabase().dsn, name, "pw");
    settings.Database = role_->GetDatabase();
    DatabaseConnection session(settings);
    // Shows that the session is really there first; otherwise the failure expected after the
    // deletion would prove nothing.
    EXPECT_TRUE(IsLoginConnected(*connection_, name));

    DeleteOperator(*connection_, name, sign_);
    const std::string record = Record(name);
    // A line end directly after "Password: " means that no verifier is left. Signing may turn line
    // feeds into CR LF, so both forms are accepted.
    EXPECT_TRUE(record.find("Password: \r\nManyVersion: ") != std::string::npos ||
                record.find("Password: \nManyVersion: ") != std::string::npos)
        << record;
    EXPECT_NE(Record(name).find("IsDeleted: 1"), std::string::npos);
    // Dropping a role in PostgreSQL does not by itself end its open sessions, so the old session
    // is tried as well as a new login.
    EXPECT_THROW(ExecuteSQLStatement(session.GetODBCHandle(), "select 1"), DatabaseConnectionError);
    EXPECT_FALSE(CanLogIn(role_->GetDatabase(), name, "pw"));
    EXPECT_THROW(GetSQLLoginPasswordHash(*connection_, name), PasswordNotFound);
    try {
        // The row still exists, as Record has just read it, but being marked deleted it must be
        // treated like a missing account. An exception of another type would pass the catch and
        // fail the test.
        RecordOperatorLogin(*connection_, name);
        FAIL() << "a deleted operator logged in";
    } catch (const NoUserTableEntry& error) {
        EXPECT_EQ(std::string(error.what()), "The user " + name + " cannot login until an account is set up.");
    }
    DropSQLLogin(*connection_, name);  // gone already: nothing reported
}

TEST_F(OperatorsTest, LoginFunctionsTouchNoRoleThatIsNoOperator) {
    const std::string verifier = MakeSCRAMVerifier("taken over");
    // The superuser, and the service login itself, are no operators.
    EXPECT_THROW(CreateSQLLogin(*connection_, EnsurePrivateDatabase().superuser, verifier), ODBCException);
    EXPECT_THROW(CreateSQLLogin(*connection_, role_->GetName(), verifier), ODBCException);
    EXPECT_THROW(GetSQLLoginPasswordHash(*connection_, EnsurePrivateDatabase().superuser), PasswordNotFound);
    // Dropping a role that is no operator raises no error, so the login on the next line is what
    // shows that the role was left alone.
    DropSQLLogin(*connection_, role_->GetName());
    EXPECT_TRUE(CanLogIn(role_->GetDatabase(), role_->GetName(), role_->GetPassword()));
    // Only verifiers are taken as passwords.
    const std::string name = names_.Make();
    EXPECT_THROW(CreateSQLLogin(*connection_, name, "plain password"), ODBCException);
    // A proper verifier with a role option behind it must not get through either, or the caller
    // could change more than the password.
    EXPECT_THROW(CreateSQLLogin(*connection_, name, verifier + "' SUPERUSER"), ODBCException);
    // The console role may not call them.
    EXPECT_EQ(QueryText("select has_function_privilege('vnt_console_user', "
                        "'vnt_operator_login_verifier(text)', 'EXECUTE')::int"),
              "0");
}

// Roles belong to the whole instance, so two databases' installations may
// make one operator's login at once: the second waits on the first's new role
// and, once that is committed, gives it its own password instead of failing
// on the role's name.
TEST_F(OperatorsTest, ALoginMadeMeanwhileByAnotherSessionIsGivenThePassword) {
    const std::string name = names_.Make("Both");
    auto first = Connect();
    auto second = Connect();
    // Keeps the first session's new role uncommitted until Commit below, which is what makes the
    // second session wait.
    ODBCTransaction makingIt(first->GetODBCHandle());
    CreateSQLLogin(*first, name, MakeSCRAMVerifier("first"));

    std::exception_ptr failure;
    // The second call blocks until the first transaction ends, so it needs a thread of its own
    // while this one watches and commits.
    std::thread meanwhile([&] {
        try {
            CreateSQLLogin(*second, name, MakeSCRAMVerifier("second"));
        } catch (...) {
            // An exception leaving the thread function would end the whole process. It is kept
            // here and looked at only after join.
            failure = std::current_exception();
        }
    });
    // The second session waits on the first one's uncommitted role.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool waiting = false;
    // The polling query contains the searched name itself, but it is running and not waiting on a
    // lock, so it does not count itself.
    while (!(waiting = QueryText("select count(*) from pg_stat_activity where wait_event_type = 'Lock' and query "
                                 "like '%vnt_create_operator_login%'") != "0") &&
           std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // EXPECT and not ASSERT: the test must go on to the commit and the join, since destroying a
    // thread that was not joined ends the process.
    EXPECT_TRUE(waiting) << "the second session never waited on the first one's role";
    // Has to come before join, as the second session can finish only once this transaction has
    // ended.
    makingIt.Commit();
    meanwhile.join();

    EXPECT_FALSE(failure) << "the second call failed on the role made meanwhile";
    EXPECT_TRUE(CanLogIn(role_->GetDatabase(), name, "second"));
    EXPECT_FALSE(CanLogIn(role_->GetDatabase(), name, "first"));
}

TEST_F(OperatorsTest, HistoricalOperatorsBecomeDeletedRows) {
    const std::string live = names_.Make("Live");
    CreateOperator(*connection_, live, "pw", false, 2, signer_.certificate.Get(), sign_);
    // A row that is already deleted and is not marked as master, to show that the import updates
    // existing deleted rows.
    Execute(
        "insert into USERINFO (Username, UserCreationTime, LastLoginTime, UserID, UnmanagedAssetPrivilege, "
        "IsMaster, IsDeleted) values ('gone', '2020-01-01', '2020-01-01', 900, 0, 0, 1)");
    // The list covers three cases: ann has no row, the live operator has an active one, and gone
    // has a deleted one.
    Execute("insert into ADMINFIELDS (FieldName, FieldContents) values ('HistoricalMasterOperators', 'ann||" + live +
            "|gone')");
    ImportHistoricalOperators(*connection_);
    // The three digits are IsDeleted 1, IsMaster 1 and UnmanagedAssetPrivilege 2 of the row made
    // for ann.
    EXPECT_EQ(QueryText("select IsDeleted::text || IsMaster::text || UnmanagedAssetPrivilege::text from USERINFO "
                        "where Username = 'ann'"),
              "112");
    // Being listed as historical must not delete an operator who is still active.
    EXPECT_EQ(QueryText("select IsDeleted from USERINFO where Username = '" + live + "'"), "0");
    EXPECT_EQ(QueryText("select IsMaster from USERINFO where Username = 'gone'"), "1");
    // The live operator, gone and ann: the import added one row and doubled none.
    EXPECT_EQ(QueryText("select count(*) from USERINFO"), "3");
    EXPECT_STREQ(UnmanagedAssetPrivilegeName(2), "By Scan Point");
    // A value without a name gives an empty text and not a null pointer, which EXPECT_STREQ would
    // tell apart.
    EXPECT_STREQ(UnmanagedAssetPrivilegeName(3), "");
}
