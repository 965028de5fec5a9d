// The column forms of row versions and object versions: the decoders and the
// encoder by themselves, then through the driver into real columns and back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "Database/Interface/DatabaseTestSupport.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/RowVersion/RowVersionColumns.h"
#include "Database/RowVersion/RowVersionColumnsInternal.h"
#include "Database/RowVersion/RowVersionScheme.h"
#include "Sharewell/Base/Exceptions.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Fills the array with a non-zero pattern first, so a component the decoder fails to clear shows
// up in the comparison.
std::vector<std::uint32_t> Decoded(const Bytes& bytes) {
    std::uint32_t components[kManyVersionColumnComponents];
    std::fill(std::begin(components), std::end(components), 0xDEADBEEFU);
    const std::uint32_t* result = DecodeManyVersionColumn(components, bytes.data(), bytes.size());
    EXPECT_EQ(result, components);
    return {std::begin(components), std::end(components)};
}

// The 128 components that start with the ones given.
std::vector<std::uint32_t> Components(std::vector<std::uint32_t> leading) {
    // This would also cut a longer list, so callers pass at most 128 components.
    leading.resize(kManyVersionColumnComponents, 0);
    return leading;
}

// Encodes into a buffer and count that start with recognizable values, so a byte written too far
// or a count left unset is noticed.
Bytes Encoded(const std::vector<std::uint32_t>& components) {
    unsigned char buffer[kManyVersionColumnBytes];
    std::fill(std::begin(buffer), std::end(buffer), 0xAA);
    SQLLEN count = -5;
    EncodeManyVersionColumn(components.data(), components.data() + components.size(), buffer, count);
    // Nothing is written past the count.
    for (std::size_t i = static_cast<std::size_t>(count); i < kManyVersionColumnBytes; ++i) EXPECT_EQ(buffer[i], 0xAA);
    return Bytes(buffer, buffer + count);
}

TEST(DatabaseRowVersionColumns, DecodeRowVersionReadsMostSignificantByteFirst) {
    struct Case {
        Bytes bytes;
        std::uint64_t value;
    };
    // The first case is 1 * 2^32 + 2 = 4294967298, which comes out wrong if the two halves are
    // swapped; the last has eight different bytes, so a change in their order shows.
    const Case cases[] = {
        {{0, 0, 0, 1, 0, 0, 0, 2}, 4294967298ULL},
        {{0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {{0, 0, 0, 0, 0, 0, 1, 0}, 256},
        {{0x80, 0, 0, 0, 0, 0, 0, 0}, 1ULL << 63},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, std::numeric_limits<std::uint64_t>::max()},
        {{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}, 0x0123456789ABCDEFULL},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeRowVersion(c.bytes.data()), c.value) << c.value;
}

TEST(DatabaseRowVersionColumns, DecodeManyVersionColumnTakesWholeWordsAndZeroesTheRest) {
    EXPECT_EQ(Decoded({0, 0, 0, 7, 0, 0, 1}), Components({7}));  // the partial word is ignored
    EXPECT_EQ(Decoded({}), Components({}));
    // The zero word in the middle keeps its place, and the word of all one bits must not spill
    // into its neighbours.
    EXPECT_EQ(Decoded({0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0x12, 0x34, 0x56, 0x78}),
              Components({1, 0xFFFFFFFFU, 0, 0x12345678U}));

    Bytes full;
    // Component i - 1 gets the value i, from 1 to 128. Each value fits in the low byte of its
    // word, and checking both ends shows that all 512 bytes were taken in order.
    for (std::uint32_t i = 1; i <= kManyVersionColumnComponents; ++i) {
        full.insert(full.end(), {0, 0, 0, static_cast<unsigned char>(i)});
    }
    const std::vector<std::uint32_t> all = Decoded(full);
    EXPECT_EQ(all.front(), 1U);
    EXPECT_EQ(all.back(), kManyVersionColumnComponents);
}

TEST(DatabaseRowVersionColumns, TrimManyVersionDropsOnlyTrailingZeros) {
    const std::uint32_t mixed[] = {0, 3, 0, 4, 0, 0};
    // The result points just past the 4 at index 3. The zeros at index 0 and 2 stay, because a
    // component's position is part of the version.
    EXPECT_EQ(TrimManyVersion(std::begin(mixed), std::end(mixed)), mixed + 4);
    const std::uint32_t zeros[] = {0, 0, 0};
    EXPECT_EQ(TrimManyVersion(std::begin(zeros), std::end(zeros)), zeros);
    // An empty range must return at once, without looking at the element before its start.
    EXPECT_EQ(TrimManyVersion(zeros, zeros), zeros);
}

TEST(DatabaseRowVersionColumns, EncodeManyVersionColumnWritesTheSignificantComponents) {
    EXPECT_EQ(Encoded({1, 2, 0, 0}), (Bytes{0, 0, 0, 1, 0, 0, 0, 2}));
    EXPECT_EQ(Encoded({0, 0, 0}), Bytes{});
    EXPECT_EQ(Encoded({}), Bytes{});
    // A leading zero component is written out as four zero bytes, since only trailing ones are
    // dropped.
    EXPECT_EQ(Encoded({0, 0xDEADBEEFU}), (Bytes{0, 0, 0, 0, 0xDE, 0xAD, 0xBE, 0xEF}));

    // The widest column, and a longer range whose extra components are zero.
    std::vector<std::uint32_t> widest(kManyVersionColumnComponents, 9);
    EXPECT_EQ(Encoded(widest).size(), kManyVersionColumnBytes);
    // The range now has 129 components, but the last is trimmed before the width is checked.
    widest.push_back(0);
    EXPECT_EQ(Encoded(widest).size(), kManyVersionColumnBytes);
}

TEST(DatabaseRowVersionColumns, EncodeRefusesMoreComponentsThanTheColumnHolds) {
    const std::vector<std::uint32_t> tooMany(kManyVersionColumnComponents + 1, 1);
    unsigned char buffer[kManyVersionColumnBytes];
    // Starts non-zero, so the check below shows that the count was reset before the exception was
    // thrown.
    SQLLEN count = 77;
    EXPECT_THROW(EncodeManyVersionColumn(tooMany.data(), tooMany.data() + tooMany.size(), buffer, count), DataOverflow);
    EXPECT_EQ(count, 0);
}

TEST(DatabaseRowVersionColumns, EncodeThenDecodeGivesTheVersionBack) {
    const std::vector<std::uint32_t> versions[] = {
        {5},
        {0, 0, 1},
        {0xFFFFFFFFU, 1, 0xFFFFFFFFU},
        std::vector<std::uint32_t>(kManyVersionColumnComponents, 0x01020304U),
    };
    // The original is padded for the comparison, since decoding gives all 128 components and not
    // the trimmed length.
    for (const auto& version : versions) EXPECT_EQ(Decoded(Encoded(version)), Components(version));
}

TEST(DatabaseRowVersionColumns, IncrementalRangeStartsAfterTheLastVersionSeen) {
    EXPECT_EQ(RowVersionRangeStart(0), 0U);  // a first read includes 0
    EXPECT_EQ(RowVersionRangeStart(1), 2U);
    EXPECT_EQ(RowVersionRangeStart(4294967295ULL), 4294967296ULL);  // the carry reaches the high word
}

TEST(DatabaseRowVersionColumns, BoundedReadUsesRowsUpToTheMark) {
    EXPECT_FALSE(IsRowVersionAboveMark(100, 100));
    EXPECT_TRUE(IsRowVersionAboveMark(101, 100));
    EXPECT_FALSE(IsRowVersionAboveMark(99, 100));
    // The high word decides before the low word.
    EXPECT_TRUE(IsRowVersionAboveMark(0x100000000ULL, 0xFFFFFFFFULL));
    EXPECT_FALSE(IsRowVersionAboveMark(0xFFFFFFFFULL, 0x100000000ULL));
}

// The same forms through the driver: columns of a real database.
class DatabaseRowVersionColumnsOnServer : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // The connection must exist first, so this follows the base setup. It supplies the
        // function rowversion_bytes that a test below selects.
        InstallRowVersionScheme(connection_->GetODBCHandle());
    }
    SQLHDBC Handle() const { return connection_->GetODBCHandle(); }
};

TEST_F(DatabaseRowVersionColumnsOnServer, VersionColumnsRoundTripThroughBoundParameters) {
    Execute("CREATE TABLE versions ( id integer PRIMARY KEY, ManyVersion bytea NOT NULL )");
    const std::vector<std::uint32_t> versions[] = {
        {}, {1, 2, 0, 0}, {0, 0, 0x80000000U}, std::vector<std::uint32_t>(kManyVersionColumnComponents, 0xFEDCBA98U)};
    int id = 0;
    for (const auto& version : versions) {
        ++id;
        // Declared in the same scope as the insert, because the binding reads the buffer and the
        // count only when the statement executes.
        unsigned char buffer[kManyVersionColumnBytes];
        SQLLEN count = 0;
        // The byte counts for the four versions are 0, 8, 12 and 512.
        EncodeManyVersionColumn(version.data(), version.data() + version.size(), buffer, count);
        ODBCStatement insert(Handle());
        insert.Prepare("INSERT INTO versions VALUES ( " + std::to_string(id) + ", ? )");
        ODBCParameterBinder parameters(insert);
        BindManyVersionParameter(parameters, buffer, count);
        insert.Execute();

        // Stored with exactly the significant words; the zero version is the
        // empty value, not NULL.
        EXPECT_EQ(QueryText("SELECT octet_length(ManyVersion) FROM versions WHERE id = " + std::to_string(id)),
                  std::to_string(count));
        ODBCStatement select(Handle());
        select.ExecuteDirect("SELECT ManyVersion FROM versions WHERE id = " + std::to_string(id));
        ASSERT_TRUE(select.Fetch());
        const std::string stored = select.GetBinaryData(1);
        EXPECT_EQ(Decoded(Bytes(stored.begin(), stored.end())), Components(version)) << "version " << id;
    }
}

TEST_F(DatabaseRowVersionColumnsOnServer, RowVersionsReadAsEightBytesAndSelectedByRange) {
    // The table is not attached to the scheme, so no trigger replaces the stamps chosen here.
    Execute("CREATE TABLE stamped ( id integer PRIMARY KEY, Sequence bigint NOT NULL )");
    // The values lie on both sides of the 32-bit boundary, and the last is the largest that a
    // signed bigint column can hold.
    const std::uint64_t stamps[] = {1, 4294967295ULL, 4294967296ULL, 4294967298ULL,
                                    static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())};
    for (std::size_t i = 0; i < std::size(stamps); ++i) {
        Execute("INSERT INTO stamped VALUES (" + std::to_string(i) + ", " + std::to_string(stamps[i]) + ")");
    }

    ODBCStatement binary(Handle());
    // The ids are the array indexes, so ordering by id returns the rows in the order of the
    // stamps.
    binary.ExecuteDirect("SELECT rowversion_bytes(Sequence) FROM stamped ORDER BY id");
    ODBCColumnReader columns(binary);
    for (const std::uint64_t stamp : stamps) {
        ASSERT_TRUE(columns.Fetch());
        const std::string bytes = columns.Bytes();
        EXPECT_EQ(bytes.size(), kRowVersionBytes);
        EXPECT_EQ(DecodeRowVersion(reinterpret_cast<const unsigned char*>(bytes.data())), stamp);
    }

    // Inclusive bounds, unsigned 64-bit parameters past the low word.
    ODBCStatement range(Handle());
    range.Prepare("SELECT string_agg(id::text, ',' ORDER BY id) FROM stamped WHERE Sequence BETWEEN ? AND ?");
    ODBCParameters parameters(range);
    // The lower bound becomes 4294967296, one past the last version seen. The range takes ids 2
    // and 3 and leaves out id 1, which equals the last version, and id 4, which lies above the
    // upper bound.
    BindRowVersionRange(parameters, RowVersionRangeStart(4294967295ULL), 4294967298ULL);
    range.Execute();
    ODBCColumnReader ids(range);
    // An aggregate without GROUP BY gives one row even when nothing matches, so a wrong range
    // shows in the text below and not here.
    ASSERT_TRUE(ids.Fetch());
    EXPECT_EQ(ids.Text(), "2,3");
}

}  // namespace
