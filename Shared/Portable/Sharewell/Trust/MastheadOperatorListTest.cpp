/*
 * Checks the operator list reader and the period names against small literal texts. The list tests
 * cover which lines are kept, how fields are decoded, what the version line must look like, when
 * entries count as unique, and the value encoding. Lookups are compared by address, because the
 * shared empty entry is recognized that way. The last test covers the period table and the
 * receiver that collects a name in pieces.
 */
#include <gtest/gtest.h>

#include <string>

#include "Sharewell/Trust/MastheadOperatorList.h"
#include "Sharewell/Trust/MastheadPeriod.h"

namespace {

// Apart from the garbage line, a refused line has one faulty or missing field, so it shows which
// field caused the refusal. The kept ones show that dbis may be absent and that field order is
// free.
TEST(TrustMastheadOperatorList, KeepsOnlyCompleteEntries) {
    const struct {
        const char* line;
        bool kept;
    } cases[] = {
        {":seq=7:cn=Jane:type=Operator:dbname=jane:actions=Enable:dbis=false:", true},
        {":seq=0:cn=Zero:type=Operator:dbname=zero:actions=Enable:dbis=false:", false},
        {":seq=x:cn=Bad:type=Operator:dbname=bad:actions=Enable:dbis=false:", false},
        {":seq=8:cn=:type=Operator:dbname=nocn:actions=Enable:dbis=false:", false},
        {":seq=9:cn=NoType:type=:dbname=notype:actions=Enable:dbis=false:", false},
        {":seq=10:cn=NoDb:type=Operator:dbname=:actions=Enable:dbis=false:", false},
        {":seq=11:cn=NoActions:type=Operator:dbname=noactions:dbis=false:", false},
        {":seq=12:cn=NoDbis:type=Operator:dbname=nodbis:actions=Disable:", true},
        {":cn=Order:dbname=order:seq=13:actions=Enable:type=Operator:", true},
        {"garbage line", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A fresh list per line, so the count of 1 or 0 speaks for that line alone.
        const MastheadOperatorList list = MastheadOperatorList::Parse(std::string("version=2\r\n") + c.line + "\r\n");
        EXPECT_EQ(list.GetCount(), c.kept ? 1u : 0u);
    }
}

TEST(TrustMastheadOperatorList, ReadsFieldsAndFlags) {
    const MastheadOperatorList list = MastheadOperatorList::Parse(
        "version=2\n"
        ":seq=7:cn=Jane%3a D%3do%25e:type=Operator:dbname=Jane DB:actions=Enable:dbis=false:\n"
        ":seq=1:cn=Admin:type=Administrator:dbname=admin:actions=Disable:dbis=true:\n");
    // Must stop the test on failure, since the GetAt calls below would throw on a shorter list.
    ASSERT_EQ(list.GetCount(), 2u);
    const MastheadOperator& jane = list.GetAt(0);
    EXPECT_EQ(jane.GetSequenceNumber(), 7u);
    // The input mixes "%3a", "%3d" and "%25"; the decoded separators stay part of the name.
    EXPECT_EQ(jane.GetCommonName(), "Jane: D=o%e");
    EXPECT_EQ(jane.GetType(), "Operator");
    EXPECT_EQ(jane.GetDatabaseName(), "Jane DB");
    EXPECT_TRUE(jane.CanCreateCustomContent());
    EXPECT_FALSE(jane.IsDatabaseIdentified());
    EXPECT_FALSE(jane.IsMaster());
    const MastheadOperator& admin = list.GetAt(1);
    EXPECT_FALSE(admin.CanCreateCustomContent());
    EXPECT_TRUE(admin.IsDatabaseIdentified());
    EXPECT_TRUE(admin.IsMaster());
    // With two entries, index 2 is the first position out of range.
    EXPECT_THROW(list.GetAt(2), BadOperatorIndex);

    // Equal addresses prove that the lookup returns the stored entry itself, found with case
    // ignored.
    EXPECT_EQ(&list.FindByDatabaseName("jane db"), &jane);
    EXPECT_EQ(&list.FindByDatabaseName("ADMIN"), &admin);
    EXPECT_TRUE(list.ContainsDatabaseName("JANE DB"));
    EXPECT_FALSE(list.HasDatabaseName("nobody"));
    EXPECT_EQ(&list.FindBySequenceNumber(1), &admin);

    const MastheadOperator& empty = list.FindByDatabaseName("nobody");
    EXPECT_EQ(&empty, &GetEmptyMastheadOperator());
    EXPECT_EQ(&list.FindBySequenceNumber(99), &GetEmptyMastheadOperator());
    // Number 0 is what the empty entry carries, but here it comes from the failed search in an
    // empty list.
    EXPECT_EQ(&MastheadOperatorList().FindBySequenceNumber(0), &GetEmptyMastheadOperator());
    EXPECT_EQ(empty.GetSequenceNumber(), 0u);
    EXPECT_EQ(empty.GetType(), "Administrator");
    EXPECT_EQ(empty.GetCommonName(), "");
    EXPECT_EQ(empty.GetDatabaseName(), "");
    EXPECT_FALSE(empty.CanCreateCustomContent());
    EXPECT_TRUE(empty.IsUnique());
    EXPECT_FALSE(empty.IsDatabaseIdentified());
}

TEST(TrustMastheadOperatorList, RequiresTheVersionLine) {
    const char line[] = ":seq=7:cn=Jane:type=Operator:dbname=jane:actions=Enable:dbis=false:\r\n";
    // Any of the three line end forms may follow the version.
    for (const char* head : {"version=2\r\n", "version=2\n", "version=2\r"}) {
        EXPECT_EQ(MastheadOperatorList::Parse(std::string(head) + line).GetCount(), 1u) << head;
    }
    // Refused in turn: no version, another number, a blank before the line end, a longer number
    // with the right beginning, a leading blank line, and a capital letter.
    for (const char* head :
         {"", "version=1\r\n", "version=2 \r\n", "version=22\r\n", "\r\nversion=2\r\n", "Version=2\r\n"}) {
        EXPECT_EQ(MastheadOperatorList::Parse(std::string(head) + line).GetCount(), 0u) << head;
    }
    // The version text alone, with no line end after it, is refused as well.
    EXPECT_EQ(MastheadOperatorList::Parse("version=2").GetCount(), 0u);
}

// Entries 1 and 5 share name and type and clear each other's flag, although others stand between
// them. Entry 2 is database-identified and entry 3 has another type, so both stay unique, as does
// Ann.
TEST(TrustMastheadOperatorList, SameNamesWithoutDatabaseIdentityAreNotUnique) {
    const MastheadOperatorList list = MastheadOperatorList::Parse(
        "version=2\r\n"
        ":seq=1:cn=Sam:type=Operator:dbname=sam1:actions=Enable:dbis=false:\r\n"
        ":seq=2:cn=Sam:type=Operator:dbname=sam2:actions=Enable:dbis=true:\r\n"
        ":seq=3:cn=Sam:type=Administrator:dbname=sam3:actions=Enable:dbis=false:\r\n"
        ":seq=4:cn=Ann:type=Operator:dbname=ann:actions=Enable:dbis=false:\r\n"
        ":seq=5:cn=Sam:type=Operator:dbname=sam5:actions=Enable:dbis=false:\r\n");
    ASSERT_EQ(list.GetCount(), 5u);
    const bool unique[] = {false, true, true, true, false};
    for (std::size_t i = 0; i < list.GetCount(); ++i) {
        EXPECT_EQ(list.GetAt(i).IsUnique(), unique[i]) << i;
    }
}

TEST(TrustMastheadOperatorList, FieldEncodingRoundTrips) {
    // The blank stays as it is; only the three special characters are encoded.
    EXPECT_EQ(EncodeOperatorListField("a:b=c%d e"), "a%3ab%3dc%25d e");
    // Hexadecimal digits are read in either case, though the encoder writes lower case.
    EXPECT_EQ(DecodeOperatorListField("a%3ab%3Dc%25d e"), "a:b=c%d e");
    EXPECT_EQ(DecodeOperatorListField(EncodeOperatorListField("%%::==")), "%%::==");
}

TEST(TrustMastheadPeriod, KnowsElevenNames) {
    // Blanks around a name are ignored, but the doubled blank inside "Two  Days" makes it unknown,
    // so it gives one day like "fortnight" and the empty name.
    const struct {
        const char* name;
        std::int64_t seconds;
    } cases[] = {
        {"Fifteen Minutes", 900}, {"half hour", 1800}, {"HOUR", 3600},          {"Eight Hours", 28800},
        {"Half Day", 43200},      {"Day", 86400},      {"Two Days", 172800},    {"Week", 604800},
        {"Two Weeks", 1209600},   {"Month", 2592000},  {"Two Months", 5184000}, {" Week ", 604800},
        {"fortnight", 86400},     {"", 86400},         {"Two  Days", 86400},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseMastheadPeriod(c.name), TimeInterval::Seconds(c.seconds)) << c.name;
    }
    MastheadPeriodMaker maker;
    maker.Begin();
    // The name arrives in two pieces, and the blank at the end of the first must survive until
    // they are joined; trimming happens in GetPeriod.
    maker.Receive("Two ");
    maker.Receive("Weeks");
    maker.End();
    EXPECT_EQ(maker.GetPeriod(), TimeInterval::Seconds(1209600));
}

}  // namespace
