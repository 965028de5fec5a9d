/*
 * Exercises revocation lists from single functions up to the store that collects them and the
 * chain check that consults it. The fixture makes an issuer, a second identity with the same name
 * but its own key, and a subject with serial number 1F signed by the issuer. Tests make lists
 * naming or omitting 1F and give them different ages through the third argument of MakeTestCRL,
 * where a larger value means a later list. Several tests also require an empty OpenSSL error queue
 * at the end, since leftovers would mislead later calls on the thread.
 */
#include <gtest/gtest.h>

#include <openssl/err.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Sharewell/OpenSSL/CRLStore.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/OpenSSL/ChainVerification.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/OpenSSL/Revocation.h"
#include "Sharewell/OpenSSL/TestPKI.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

class OpenSSLRevocation : public ::testing::Test {
protected:
    void SetUp() override {
        CertificateFields fields;
        fields.commonName = "CRL Issuer";
        fields.isCA = true;
        issuer_ = MakeTestIdentity(fields, nullptr);
        // The same name with another key: it must never count as the issuer.
        impostor_ = MakeTestIdentity(fields, nullptr);
        // The same fields object is changed and used again, so whatever is not set here carries
        // over from the issuer.
        fields.commonName = "Subject";
        fields.isCA = false;
        // The tests put this serial number on a list to revoke the subject and leave it off to
        // clear it.
        fields.serialHex = "1F";
        subject_ = MakeTestIdentity(fields, &issuer_);
    }

    TestIdentity issuer_;
    TestIdentity impostor_;
    TestIdentity subject_;
};

TEST_F(OpenSSLRevocation, ListsRoundTripThroughDER) {
    const AutoX509CRL list = MakeTestCRL(issuer_, {"1F", "20"}, -60);
    const std::string der = EncodeCRLDER(list.Get());
    const AutoX509CRL read = CreateX509CRLFromDER(der);
    EXPECT_EQ(EncodeCRLDER(read.Get()), der);
    // Without its last three bytes the outer DER length promises more data than there is, so the
    // parse has to fail.
    EXPECT_THROW(CreateX509CRLFromDER(der.substr(0, der.size() - 3)), ReadX509_CRLFailed);
    EXPECT_EQ(ERR_peek_error(), 0u);

    test_support::TemporaryFolder folder;
    // The same list is stored in both forms, so the PEM attempt and the DER fallback of
    // ReadX509CRLFile must each lead to identical bytes.
    folder.Write("list.pem", CRLToPEM(list.Get()));
    folder.Write("list.der", der);
    EXPECT_EQ(EncodeCRLDER(ReadX509CRLFile(folder.Path("list.pem")).Get()), der);
    EXPECT_EQ(EncodeCRLDER(ReadX509CRLFile(folder.Path("list.der")).Get()), der);
}

TEST_F(OpenSSLRevocation, IssuerIsFoundByNameKeyAndSignature) {
    const AutoX509CRL list = MakeTestCRL(issuer_, {"1F"}, -60);
    AutoX509Stack candidates;
    candidates.Push(subject_.certificate);
    candidates.Push(impostor_.certificate);
    // The subject fails on its name. The impostor passes the name comparison and has to be stopped
    // by the key identifier or the signature.
    EXPECT_EQ(FindCRLIssuer(list.Get(), candidates.Get()), nullptr);
    candidates.Push(issuer_.certificate);
    // The issuer comes third, so the search must go on past two refusals, and it must return the
    // very object in the stack, not an equal copy.
    EXPECT_EQ(FindCRLIssuer(list.Get(), candidates.Get()), issuer_.certificate.Get());
    EXPECT_TRUE(IsCertificateListed(list.Get(), subject_.certificate.Get()));
    EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(OpenSSLRevocation, NewerMeansALaterLastUpdate) {
    const AutoX509CRL older = MakeTestCRL(issuer_, {}, -7200);
    const AutoX509CRL newer = MakeTestCRL(issuer_, {}, -60);
    EXPECT_TRUE(IsCRLNewer(newer.Get(), older.Get()));
    EXPECT_FALSE(IsCRLNewer(older.Get(), newer.Get()));
    // A list is not newer than itself: the difference is 0 days and 0 seconds.
    EXPECT_FALSE(IsCRLNewer(newer.Get(), newer.Get()));
    // A missing list is never newer, yet a readable list is newer than a missing one, so a search
    // can start from null.
    EXPECT_FALSE(IsCRLNewer(nullptr, older.Get()));
    EXPECT_TRUE(IsCRLNewer(older.Get(), nullptr));
}

TEST_F(OpenSSLRevocation, StoreAnswersWithTheNewestListOfTheIssuer) {
    CRLStore store;
    const AutoX509Stack supporting;
    const AutoX509CRL revoking = MakeTestCRL(issuer_, {"1F"}, -7200);
    const AutoX509CRL clearing = MakeTestCRL(issuer_, {}, -60);
    const AutoX509CRL forged = MakeTestCRL(impostor_, {"1F"}, 0);

    EXPECT_FALSE(store.FindNewestCRL(issuer_.certificate.Get()));
    EXPECT_TRUE(store.AddCRL(revoking, supporting));
    // Encoding and parsing again gives a different object with the same content, so the store must
    // recognize duplicates by content and not by address.
    EXPECT_FALSE(store.AddCRL(CreateX509CRLFromDER(EncodeCRLDER(revoking.Get())), supporting));
    EXPECT_TRUE(store.IsRevoked(subject_.certificate.Get(), issuer_.certificate.Get()));

    // The newest genuine list wins, in whatever order they arrive; a newer
    // list signed by another key with the same name does not count.
    EXPECT_TRUE(store.AddCRL(forged, supporting));
    EXPECT_TRUE(store.AddCRL(clearing, supporting));
    // Three are kept: revoking, forged and clearing. The forged list is stored although it has no
    // say for this issuer, and the repeated copy is not counted.
    EXPECT_EQ(store.GetCount(), 3u);
    EXPECT_EQ(EncodeCRLDER(store.FindNewestCRL(issuer_.certificate.Get()).Get()), EncodeCRLDER(clearing.Get()));
    EXPECT_FALSE(store.IsRevoked(subject_.certificate.Get(), issuer_.certificate.Get()));

    // The older list arrives last here, so a store that simply preferred the latest arrival would
    // wrongly report the subject as revoked.
    CRLStore reversed;
    reversed.AddCRL(clearing, supporting);
    reversed.AddCRL(revoking, supporting);
    EXPECT_FALSE(reversed.IsRevoked(subject_.certificate.Get(), issuer_.certificate.Get()));
    EXPECT_EQ(reversed.GetCRLs().Size(), 2u);
}

TEST_F(OpenSSLRevocation, IndirectListsAreIndexedByTheirValue) {
    CRLStore store;
    AutoX509Stack supporting;
    supporting.Push(issuer_.certificate);
    store.AddCRL(MakeTestCRL(issuer_, {}, -60, "delegated-one"), supporting);
    // This list carries no indirect value, so the lookup below must find one list although the
    // store holds two.
    store.AddCRL(MakeTestCRL(issuer_, {"1F"}, -30), supporting);
    EXPECT_EQ(store.FindIndirectCRLs("delegated-one").size(), 1u);
    EXPECT_TRUE(store.FindIndirectCRLs("delegated-two").empty());
    const AutoX509CRLStack all = store.GetCRLs();
    EXPECT_EQ(store.GetSupportingCertificates(all.At(0)).Size(), 1u);
}

TEST_F(OpenSSLRevocation, ChainRevocationLooksAtEveryIssuer) {
    CRLStore store;
    AutoX509Stack chain;
    chain.Push(subject_.certificate);
    chain.Push(issuer_.certificate);
    EXPECT_NO_THROW(CheckChainRevocation(chain, store));
    // The list comes from the right issuer but names only 1E, so the subject with 1F still passes.
    store.AddCRL(MakeTestCRL(issuer_, {"1E"}, -60), AutoX509Stack());
    EXPECT_NO_THROW(CheckChainRevocation(chain, store));
    // The later list adds 1F and takes over from the earlier one, which turns the same chain into
    // a refusal.
    store.AddCRL(MakeTestCRL(issuer_, {"1E", "1F"}, -30), AutoX509Stack());
    EXPECT_THROW(CheckChainRevocation(chain, store), CertificateRevoked);
}

// Threads that add lists while others look the newest one up see a
// consistent store: every list added once, and a newest list always found.
TEST_F(OpenSSLRevocation, StoreServesSeveralThreads) {
    CRLStore store;
    std::vector<AutoX509CRL> lists;
    for (int i = 0; i < 24; ++i) lists.push_back(MakeTestCRL(issuer_, {"1F"}, -1000 + i));
    // One list is present before any thread starts. Thread 0 adds it again, which also tests that
    // a duplicate is not counted.
    store.AddCRL(lists[0], AutoX509Stack());
    std::atomic<int> missing{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // Each thread takes every fourth list from its own start: thread 1 adds 1, 5, 9 and so
            // on up to 21. Together the four cover all 24 without overlap.
            for (std::size_t i = static_cast<std::size_t>(t); i < lists.size(); i += 4) {
                store.AddCRL(lists[i], AutoX509Stack());
                if (!store.FindNewestCRL(issuer_.certificate.Get())) ++missing;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(missing.load(), 0);
    EXPECT_EQ(store.GetCount(), lists.size());
    // The last list was made with -1000 + 23 = -977, the latest of all, so it must win however the
    // threads interleaved.
    EXPECT_EQ(EncodeCRLDER(store.FindNewestCRL(issuer_.certificate.Get()).Get()), EncodeCRLDER(lists.back().Get()));
}

TEST(OpenSSLRevocationStore, IsOneStoreForTheProcess) {
    EXPECT_EQ(&CRLStore::GetInstance(), &RevocationStore::GetInstance());
}

}  // namespace
