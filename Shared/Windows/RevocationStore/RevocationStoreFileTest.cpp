/*
 * Tests the binding between a store and its file with real lists from the openssl command line.
 * The suite makes two lists once and keeps their DER bytes, and each test decodes fresh copies of
 * them. Most tests let a binding go out of scope to trigger its save, then look at the file or
 * load it into another store. Within a scope the store is declared before the binding, because the
 * binding's destructor still reads it.
 */
#include "Windows/RevocationStore/RevocationStoreFile.h"

#include <gtest/gtest.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Sharewell/Files/TestFolder.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Windows/RevocationStore/CRLSetEncoding.h"
#include "Windows/RevocationStore/RevocationListsForTests.h"

namespace {

// Issuers and their revocation lists, made once by the openssl command line.
class RevocationStoreFileTest : public TestFolder {
protected:
    static void SetUpTestSuite() {
        listsTemporary_ = std::make_unique<test_support::TemporaryFolder>("revocationlists");
        listsFolder_ = listsTemporary_->Path();
        for (const char* issuer : {"IssuerOne", "IssuerTwo"}) {
            lists_.push_back(MakeRevocationListDER(listsFolder_, issuer));
            // A failed ASSERT leaves only this function. If the first issuer fails, lists_ holds
            // one entry and the size check in SetUp stops the test before its body.
            ASSERT_FALSE(lists_.back().empty()) << issuer;
        }
    }
    void SetUp() override {
        TestFolder::SetUp();
        ASSERT_EQ(lists_.size(), 2u);
    }
    static void TearDownTestSuite() { listsTemporary_.reset(); }

    // d2i advances the pointer it is given, so it gets a local one. Bytes that are no list give an
    // empty holder.
    static AutoX509CRL Decode(const std::string& der) {
        const unsigned char* position = reinterpret_cast<const unsigned char*>(der.data());
        return AutoX509CRL(d2i_X509_CRL(nullptr, &position, static_cast<long>(der.size())));
    }
    static std::vector<std::string> Encodings(const CRLStore& store) {
        std::vector<std::string> result;
        const AutoX509CRLStack lists = store.GetCRLs();
        for (std::size_t i = 0; i < lists.Size(); ++i) {
            unsigned char* der = nullptr;
            // Given a null pointer, i2d allocates the buffer itself and the caller must release it
            // with OPENSSL_free.
            const int length = i2d_X509_CRL(lists.At(i), &der);
            result.emplace_back(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length));
            OPENSSL_free(der);
        }
        // Sorted so that a comparison does not depend on the order in which the store returns its
        // lists.
        std::sort(result.begin(), result.end());
        return result;
    }
    // std::string compares bytes as unsigned and puts a prefix before the longer text, which is
    // also the order of the lists in the file.
    static std::vector<std::string> SortedLists() {
        std::vector<std::string> result = lists_;
        std::sort(result.begin(), result.end());
        return result;
    }
    // A save moves a newly made file over the old one, so the inode changes with each write, even
    // when the bytes are the same.
    ino_t Inode(const std::string& relative) const {
        struct stat status {};
        ::stat(Path(relative).c_str(), &status);
        return status.st_ino;
    }

    static inline std::unique_ptr<test_support::TemporaryFolder> listsTemporary_;
    static inline std::string listsFolder_;
    static inline std::vector<std::string> lists_;
};

TEST_F(RevocationStoreFileTest, ListsSurviveARestartThroughTheFile) {
    {
        CRLStore store;
        RevocationStoreFile file(Location("__revocationStore"), store);
        EXPECT_EQ(store.GetCount(), 0u);
        AutoX509Stack supporting;
        for (const std::string& der : lists_) ASSERT_TRUE(store.AddCRL(Decode(der), supporting));
    }
    EXPECT_FALSE(Exists("__revocationStore.tmp"));
    ASSERT_TRUE(Exists("__revocationStore"));
    // One [1] SET of the two lists, readable by the openssl command line.
    const std::string bytes = ReadFile("__revocationStore");
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xA1);
    const std::string parse = "openssl asn1parse -inform DER -in '" + Path("__revocationStore") + "' >/dev/null";
    EXPECT_EQ(std::system(parse.c_str()), 0);
    const std::vector<std::string> sorted = SortedLists();
    // Only the tail is compared, which avoids working out the header's size: two lists of 500
    // bytes would follow the four bytes A1 82 03 E8, and the last 1000 bytes must be the lists in
    // sorted order.
    EXPECT_EQ(bytes.substr(bytes.size() - sorted[0].size() - sorted[1].size()), sorted[0] + sorted[1]);

    CRLStore restarted;
    const ino_t written = Inode("__revocationStore");
    {
        RevocationStoreFile file(Location("__revocationStore"), restarted);
        EXPECT_EQ(Encodings(restarted), sorted);
    }
    EXPECT_EQ(Inode("__revocationStore"), written) << "an unchanged store is not written again";
    EXPECT_EQ(ReadFile("__revocationStore"), bytes);
}

// The second binding loads one list, gains another and saves while still alive, so the file is
// checked before the destructor runs. The destructor then finds the bytes unchanged and writes
// nothing.
TEST_F(RevocationStoreFileTest, ANewListReplacesTheFileWhole) {
    {
        CRLStore store;
        RevocationStoreFile file(Location("__revocationStore"), store);
        store.AddCRL(Decode(lists_[0]), AutoX509Stack());
    }
    CRLStore store;
    {
        RevocationStoreFile file(Location("__revocationStore"), store);
        ASSERT_EQ(store.GetCount(), 1u);
        store.AddCRL(Decode(lists_[1]), AutoX509Stack());
        file.Save();
        EXPECT_EQ(ReadX509CRLStack(ConstData(ReadFile("__revocationStore"))).Size(), 2u);
    }
    EXPECT_EQ(EntryCount(), 1u) << "no temporary file stays behind";
}

// Zero bytes read as an empty stack, and Save returns early for an empty store. Without that early
// return the file would end up holding the two bytes A1 00.
TEST_F(RevocationStoreFileTest, MissingOrEmptyFileLeavesTheStoreEmptyAndAnEmptyStoreWritesNothing) {
    {
        CRLStore store;
        RevocationStoreFile file(Location("__revocationStore"), store);
        EXPECT_EQ(store.GetCount(), 0u);
    }
    EXPECT_FALSE(Exists("__revocationStore"));

    WriteFile("__revocationStore", "");
    {
        CRLStore store;
        RevocationStoreFile file(Location("__revocationStore"), store);
        EXPECT_EQ(store.GetCount(), 0u);
    }
    EXPECT_EQ(ReadFile("__revocationStore"), "");
}

TEST_F(RevocationStoreFileTest, DamagedFileIsRefusedAndLeftAsItIs) {
    const std::string whole = [&] {
        AutoX509CRLStack stack;
        for (const std::string& der : lists_) stack.Push(Decode(der));
        return WriteX509CRLStack(stack.Get());
    }();
    // Most cases break one rule of the outer set. The cut one has a length promising 7 bytes more
    // than there are, 0x31 is the plain SET tag, and length byte 0x80 is not allowed in DER. In
    // the member case the set is well formed (4 bytes holding a SEQUENCE of 2), so decoding the
    // member is what fails. Literals containing a NUL are given their length, or they would end
    // there.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"text", "not a revocation store"},
        {"cut short", whole.substr(0, whole.size() - 7)},
        {"bytes after the set", whole + std::string("\x30\x00", 2)},
        {"wrong outer tag", "\x31" + whole.substr(1)},
        {"member that is no list", std::string("\xA1\x04\x30\x02\x01\x05", 6)},
        {"indefinite length", std::string("\xA1\x80\x00\x00", 4)},
    };
    for (const auto& damaged : cases) {
        SCOPED_TRACE(damaged.name);
        WriteFile("__revocationStore", damaged.bytes);
        CRLStore store;
        EXPECT_THROW(RevocationStoreFile(Location("__revocationStore"), store), ReadX509_CRLStackFailed);
        EXPECT_EQ(store.GetCount(), 0u);
        EXPECT_EQ(ReadFile("__revocationStore"), damaged.bytes);
    }
}

TEST_F(RevocationStoreFileTest, FileOfFourGigabytesIsNotRead) {
    WriteFile("__revocationStore", "");
    // 0x100000000 is one more than the largest size accepted, 0xFFFFFFFF. Extending the file with
    // truncate writes no data, and the size found before reading is enough to refuse it.
    ASSERT_EQ(::truncate(Path("__revocationStore").c_str(), 0x100000000LL), 0);
    CRLStore store;
    EXPECT_THROW(RevocationStoreFile(Location("__revocationStore"), store), RevocationStoreTooLarge);
}

// The save fails twice: once in the explicit call, which throws, and again in the destructor,
// which logs the error and swallows it. Leaving the block normally shows the second part.
TEST_F(RevocationStoreFileTest, FailedSaveKeepsTheOldFileAndDoesNotThrowFromTheDestructor) {
    {
        CRLStore store;
        RevocationStoreFile file(Location("__revocationStore"), store);
        store.AddCRL(Decode(lists_[0]), AutoX509Stack());
    }
    const std::string saved = ReadFile("__revocationStore");
    // A directory where the temporary file would go makes the write fail.
    MakeDirectory("__revocationStore.tmp");
    {
        CRLStore store;
        RevocationStoreFile file(Location("__revocationStore"), store);
        // The loaded list plus this one differ from the file's bytes, so Save gets past its
        // comparison and really tries to write.
        store.AddCRL(Decode(lists_[1]), AutoX509Stack());
        EXPECT_ANY_THROW(file.Save());
    }
    EXPECT_EQ(ReadFile("__revocationStore"), saved);
}

}  // namespace
