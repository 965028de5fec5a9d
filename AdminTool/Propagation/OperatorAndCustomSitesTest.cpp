#include "AdminTool/Propagation/OperatorAndCustomSites.h"

#include <gtest/gtest.h>

#include "AdminTool/Propagation/DeploymentTestSupport.h"
#include "Database/Queries/Sites/CustomSites.h"
#include "Database/Queries/Sites/CustomSitesInternal.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/OpenSSL/CertificatesInternal.h"

namespace {

using deployment_test::DeploymentTest;

class OperatorAndCustomSitesTest : public DeploymentTest {
protected:
    void SetUp() override {
        DeploymentTest::SetUp();
        credentials_.certificates.Push(site_.certificate);
        credentials_.certificates.Push(pki_->Authority().certificate);
        credentials_.key = siteKey_.Get();
    }

    void AddAccount(const std::string& name, bool master) {
        Execute("select update_userinfo('" + name + "', " + (master ? "1" : "0") +
                "::smallint, now()::timestamp, 2::smallint, 0::smallint, NULL, NULL)");
    }
    const MastheadOperatorList& Operators() const { return masthead_.GetOperatorList(); }
    std::string Count(const std::string& table) { return QueryText("select count(*) from " + table); }

    SiteCredentials credentials_;
};

TEST_F(OperatorAndCustomSitesTest, ACustomSiteWithItsOwnerAndAUser) {
    AddAccount("jane", false);
    AddAccount("admin", true);
    const AutoX509 owner = CreateCustomSite(*connection_, {"Web Team", "the web team", true}, "jane",
                                            jane_.certificate.Get(), Operators(), credentials_);

    // The owner's role certificate: her subject and key, issued by the site.
    EXPECT_EQ(
        CompareCertificateNames(X509_get_subject_name(owner.Get()), X509_get_subject_name(jane_.certificate.Get())), 0);
    EXPECT_TRUE(CertificatesSharePublicKey(owner.Get(), jane_.certificate.Get()));
    EXPECT_EQ(X509_verify(owner.Get(), X509_get0_pubkey(site_.certificate.Get())), 1);

    CustomSiteMap sites;
    FetchCustomSites(sites, *connection_);
    ASSERT_EQ(sites.size(), 1u);
    const CustomSite& site = sites.begin()->second;
    EXPECT_EQ(site.Name.GetName(), "Web Team");
    EXPECT_EQ(site.CreatorUserName, "jane");
    EXPECT_EQ(site.Description, "the web team");
    EXPECT_TRUE(site.IsGloballyReadable);

    const AutoX509 user = GrantCustomSiteRole(*connection_, "web team", "ADMIN", false, admin_.certificate.Get(),
                                              Operators(), credentials_);
    CustomSiteWriterMap writers;
    FetchCustomSiteWriters(writers, *connection_);
    const auto& siteWriters = writers.at(CustomSiteName("Web Team"));
    ASSERT_EQ(siteWriters.size(), 2u);
    EXPECT_TRUE(siteWriters.at("jane").Grants.at(0).IsOwner);
    EXPECT_EQ(siteWriters.at("jane").Grants.at(0).Certificate, EncodeX509PEM(owner.Get()));
    EXPECT_FALSE(siteWriters.at("admin").Grants.at(0).IsOwner);
    EXPECT_EQ(siteWriters.at("admin").Grants.at(0).SupportingCerts,
              EncodeSupportingCertificates(credentials_.certificates));

    CustomSiteName name;
    const std::shared_ptr<AutoX509Stack> roles = LoadCustomSiteWriters(*connection_, "WEB TEAM", name);
    EXPECT_EQ(name.GetDecoratedName(), "CustomSite_Web-5fTeam");
    ASSERT_EQ(roles->Size(), 2u);
    EXPECT_TRUE(SameCertificate(roles->At(0), user.Get()) || SameCertificate(roles->At(1), user.Get()));

    EXPECT_THROW(CreateCustomSite(*connection_, {"WEB team", "", false}, "jane", jane_.certificate.Get(), Operators(),
                                  credentials_),
                 ExceptionPL)
        << "the site exists";
    EXPECT_THROW(
        GrantCustomSiteRole(*connection_, "Other", "jane", false, jane_.certificate.Get(), Operators(), credentials_),
        ExceptionPL);
    EXPECT_THROW(LoadCustomSiteWriters(*connection_, "Other", name), ExceptionPL);
}

// Nothing is written for a certificate that is not the operator's, an
// operator without an account or a bad name.
TEST_F(OperatorAndCustomSitesTest, CustomSitesRefuseWhatDoesNotBelong) {
    AddAccount("jane", false);
    const CommandLinePKI::Identity forged = pki_->MakeCertificate(
        "forged", "/CN=Jane/name=Type:Operator/name=DBName:jane", &pki_->Authority(), 7,
        {"basicConstraints = CA:FALSE", "subjectKeyIdentifier = hash", "authorityKeyIdentifier = keyid,issuer:always"},
        "", 30);
    const auto create = [&](const std::string& site, const std::string& user, X509* certificate) {
        try {
            CreateCustomSite(*connection_, {site, "", false}, user, certificate, Operators(), credentials_);
        } catch (const ExceptionPL& failure) {
            return std::string(failure.what());
        }
        return std::string("made");
    };
    EXPECT_EQ(create("Team", "admin", jane_.certificate.Get()),
              "The certificate is not an operator certificate of admin issued by the site certificate.");
    EXPECT_EQ(create("Team", "jane", forged.certificate.Get()),
              "The certificate is not an operator certificate of jane issued by the site certificate.");
    EXPECT_EQ(create("Team", "nobody", jane_.certificate.Get()), "No operator nobody in the masthead.");
    EXPECT_EQ(create("Team", "admin", admin_.certificate.Get()), "The operator admin has no account in the database.");
    EXPECT_EQ(create("Say \"hi\"", "jane", jane_.certificate.Get()), "Not a valid custom site name: \"Say \"hi\"\".");
    EXPECT_EQ(create("", "jane", jane_.certificate.Get()), "Not a valid custom site name: \"\".");
    EXPECT_EQ(Count("CUSTOM_SITES"), "0");
    EXPECT_EQ(Count("CUSTOM_SITE_WRITERS"), "0");
}

TEST_F(OperatorAndCustomSitesTest, AnOperatorSiteRecordsItsCertificates) {
    AddAccount("jane", false);
    RecordOperatorSite(*connection_, "jane", jane_.certificate.Get(), Operators(), site_.certificate.Get());
    RecordOperatorSite(*connection_, "Jane", jane_.certificate.Get(), Operators(), site_.certificate.Get());
    EXPECT_EQ(QueryText("select count(*) from SITE_SUPPORTING_CERTIFICATES where SiteType = 1 and SiteTag = 'jane'"),
              "2");
    const HashValue hash = GetCertificateSHA1Hash(jane_.certificate.Get());
    EXPECT_EQ(QueryText("select encode(PublisherCertSHA1Hash, 'hex') from USERINFO where Username = 'jane'"),
              hash.ToHex());

    EXPECT_THROW(
        RecordOperatorSite(*connection_, "admin", admin_.certificate.Get(), Operators(), site_.certificate.Get()),
        ExceptionPL)
        << "a master operator's site is the master action site";
    EXPECT_THROW(
        RecordOperatorSite(*connection_, "jane", admin_.certificate.Get(), Operators(), site_.certificate.Get()),
        ExceptionPL);
}

}  // namespace
