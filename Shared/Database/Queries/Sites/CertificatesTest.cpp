/*
 * Checks the certificate functions against a test database, comparing what they return with what
 * direct SQL finds in the tables. Three areas are covered: grouping of supporting certificates by
 * site, the link between operators and publisher certificates, and the exchange of revocation
 * lists between a store and the database. Rules kept by the stored procedures, such as ignoring a
 * repeated certificate, are tested here as well, since they cannot be seen in the C++ code.
 */
#include "Database/Queries/Sites/Certificates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Database/Interface/ODBCBinding.h"
#include "Database/Queries/TestSupport/QueryTestSupport.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/OpenSSL/CertificatesInternal.h"
#include "Sharewell/OpenSSL/Revocation.h"
#include "Sharewell/TestSupport/CommandLinePKI.h"

namespace {

class CertificatesTest : public QueryDatabaseTest {
protected:
    CertificatesTest()
        : registration_(std::make_unique<CapturingLogWriter>(lines_, std::initializer_list<std::string>{"critical"})) {}

    // Reads the column with SQL of its own, so the result does not depend on the code under test.
    // The texts "no row" and "NULL" keep a missing certificate apart from one without a list.
    std::string StoredRevocations(X509* certificate) {
        ODBCStatement statement(Handle());
        ODBCParameters parameters(statement);
        parameters.Bytes(GetCertificateSHA1Hash(certificate).GetData().view());
        statement.ExecuteDirect("select Revocations from CERTIFICATES where SHA1Hash = ?");
        ODBCColumnReader columns(statement);
        if (!columns.Fetch()) return "no row";
        return columns.OptionalBytes().value_or("NULL");
    }

    // Comes before registration_ so that it exists when the log writer is given it and is
    // destroyed after the registration.
    CapturedLines lines_;
    LogWriterRegistration registration_;
    CommandLinePKI pki_;
};

TEST_F(CertificatesTest, SupportingCertificatesBySite) {
    const CommandLinePKI::Identity jane = pki_.MakeOperator("Jane", "Operator", 7, "jane");
    for (const CommandLinePKI::Identity* identity : {&pki_.Site(), &pki_.Authority(), &jane}) {
        AddCertificate(*connection_, identity->certificate.Get());
    }
    // Jane's certificate is added a second time, now with an operator name. The count of 3 below
    // shows that this makes no second row.
    AddCertificate(*connection_, jane.certificate.Get(), std::string("jane"));
    const PropagationSite operatorSite = PropagationSite::OperatorSite("jane");
    const PropagationSite customSite = PropagationSite::CustomSite(CustomSiteName("jane"));
    AddSupportingCertificate(*connection_, operatorSite, pki_.Site().certificate.Get());
    AddSupportingCertificate(*connection_, operatorSite, jane.certificate.Get());
    // Repeated on purpose: the operator site must still end up with two certificates and not
    // three.
    AddSupportingCertificate(*connection_, operatorSite, jane.certificate.Get());
    AddSupportingCertificate(*connection_, customSite, jane.certificate.Get());
    AddSupportingCertificate(*connection_, PropagationSite::MasterActionSite(), pki_.Authority().certificate.Get());
    EXPECT_EQ(QueryText("select count(*) from CERTIFICATES"), "3");

    CertificateStoreCollection collection;
    // An entry that is not in the database, to show that the collection is cleared. Without the
    // clearing there would be four sites below and not three.
    collection[PropagationSite::OperatorSite("left over")] = std::make_shared<AutoX509Stack>();
    GetCertificateStoreCollection(*connection_, collection);
    ASSERT_EQ(collection.size(), 3u);
    EXPECT_EQ(collection.at(operatorSite)->Size(), 2u) << "two rows of one site, one entry";
    EXPECT_EQ(collection.at(customSite)->Size(), 1u) << "an operator and a custom site of one name are two";
    // Compares pointers, not contents: two sites without an entry must get the very same stack.
    EXPECT_EQ(GetSupportingCertificates(collection, PropagationSite::OperatorSite("bob")).get(),
              GetSupportingCertificates(collection, PropagationSite::OperatorSite("carl")).get());

    // Written with plain SQL, since AddSupportingCertificate takes the type from a
    // PropagationSite. Type 9 matches no case in PropagationSiteFromRow, so the next read logs one
    // failed requirement and carries on.
    Execute(
        "insert into SITE_SUPPORTING_CERTIFICATES (SiteType, SiteTag, SHA1Hash) "
        "select 9, 'odd', SHA1Hash from CERTIFICATES limit 1");
    GetCertificateStoreCollection(*connection_, collection);
    LogManager::Instance().Flush();
    EXPECT_EQ(lines_.Lines().size(), 1u) << "an unknown type is reported and read as the master action site";
}

TEST_F(CertificatesTest, PublisherCertificatesOfOperators) {
    // Both operators start without a publisher certificate. Jane gets one below, while bob stays
    // without and serves for the failing lookup.
    Execute(
        "insert into USERINFO (UserID, Username, IsMaster, UserCreationTime, LastLoginTime, "
        "UnmanagedAssetPrivilege, ManyVersion) values (1, 'jane', 0, '2024-01-01', '2024-01-01', 2, "
        "'\\x00000001'), (2, 'bob', 0, '2024-01-01', '2024-01-01', 2, '\\x00000001')");
    const CommandLinePKI::Identity jane = pki_.MakeOperator("Jane", "Operator", 7, "jane");
    const CommandLinePKI::Identity other = pki_.MakeOperator("Jane again", "Operator", 8, "jane");
    AddCertificate(*connection_, jane.certificate.Get(), std::string("jane"));
    // The second certificate is stored under the same operator name but must not take over the
    // link made by the first.
    AddCertificate(*connection_, other.certificate.Get(), std::string("jane"));
    EXPECT_TRUE(SameCertificate(GetPublisherCertificate(*connection_, "jane").Get(), jane.certificate.Get()))
        << "an operator who has a publisher certificate keeps it";
    EXPECT_THROW(GetPublisherCertificate(*connection_, "bob"), UnableToFindCertificate);
    EXPECT_THROW(AddCertificate(*connection_, nullptr), AttemptToAddNullCertificate);
}

TEST_F(CertificatesTest, RevocationListsMoveBothWays) {
    const CommandLinePKI::Identity jane = pki_.MakeOperator("Jane", "Operator", 7, "jane");
    AddCertificate(*connection_, pki_.Site().certificate.Get());
    AddCertificate(*connection_, jane.certificate.Get());

    CRLStore store;
    const AutoX509CRL first = pki_.Revoke(pki_.Site(), {&jane});
    store.AddCRL(first, pki_.Stack({&pki_.Site()}));
    // A second, unrelated authority whose site certificate is never added to the database. Its
    // list stays in the store, but the update finds no issuer for it and passes over it.
    CommandLinePKI other("Other");
    store.AddCRL(other.Revoke(other.Site(), {}), other.Stack({&other.Site()}));
    UpdateCertificateRevocations(*connection_, store);
    EXPECT_EQ(StoredRevocations(pki_.Site().certificate.Get()), EncodeCRLDER(first.Get()));
    EXPECT_EQ(StoredRevocations(jane.certificate.Get()), "NULL") << "a list whose issuer is not stored is not written";

    // A fresh store learns the database's list; the same list again writes
    // nothing; a later one replaces it.
    CRLStore fresh;
    // The store starts empty, so the one list counted below can only have come from the database.
    UpdateCertificateRevocations(*connection_, fresh);
    EXPECT_EQ(fresh.GetCount(), 1u);
    // The row's version serves as a witness for writes. Only the site certificate has a list at
    // this point, so the query finds a single row.
    const std::string version =
        QueryText("select encode(ManyVersion, 'hex') from CERTIFICATES where Revocations is not null");
    // The store now holds exactly the list the database has, which is not newer, so the version
    // must stay as it was.
    UpdateCertificateRevocations(*connection_, fresh);
    EXPECT_EQ(QueryText("select encode(ManyVersion, 'hex') from CERTIFICATES where Revocations is not null"), version);

    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // lastUpdate has whole seconds
    // This list revokes nobody, unlike the first one. It must still replace it, because the choice
    // goes by age and not by the number of entries.
    const AutoX509CRL later = pki_.Revoke(pki_.Site(), {});
    fresh.AddCRL(later, pki_.Stack({&pki_.Site()}));
    UpdateCertificateRevocations(*connection_, fresh);
    EXPECT_EQ(StoredRevocations(pki_.Site().certificate.Get()), EncodeCRLDER(later.Get()));
}

}  // namespace
