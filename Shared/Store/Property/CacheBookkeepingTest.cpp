#include "Store/Property/CacheBookkeeping.h"

#include <gtest/gtest.h>

#include "Database/SQLite/SQLiteWrapper.h"
#include "Sharewell/Files/TestFolder.h"

class CacheBookkeeping : public TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        database_ = SQLite::OpenDatabase(Path("Master"));
    }
    SQLite::DatabaseHolder database_;
};

TEST_F(CacheBookkeeping, ComputersCountOnlyRealChanges) {
    CachedComputersTable computers(database_.get());
    EXPECT_TRUE(computers.Insert(5));
    EXPECT_FALSE(computers.Insert(5));
    EXPECT_EQ(SQLite::QueryScalarInt64(database_.get(), "select count(*) from COMPUTERS"), 1);
    EXPECT_TRUE(computers.Delete(5));
    EXPECT_FALSE(computers.Delete(5));
    EXPECT_FALSE(computers.Delete(6));
}

TEST_F(CacheBookkeeping, SequenceKeepsOneRowAlsoAfterAZero) {
    CacheSequenceTable sequence(database_.get());
    EXPECT_EQ(sequence.Get(), 0);
    sequence.Set(0);
    sequence.Set(41);
    sequence.Set(42);
    EXPECT_EQ(sequence.Get(), 42);
    EXPECT_EQ(SQLite::QueryScalarInt64(database_.get(), "select count(*) from SEQUENCE"), 1);
    CacheSequenceTable reopened(database_.get());
    EXPECT_EQ(reopened.Get(), 42);
}
