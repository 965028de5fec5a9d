#include "AdminTool/Resigning/CustomSiteReissue.h"

#include <gtest/gtest.h>

#include "AdminTool/Propagation/DeploymentTestSupport.h"
#include "AdminTool/Resigning/CustomSiteReissueInternal.h"
#include "Sharewell/OpenSSL/CustomSitePolicies.h"
#include "Windows/Certificates/CustomSiteCertificates.h"

namespace {

using deployment_test::DeploymentTest;

class CustomSiteReissueTest : public DeploymentTest {
protected:
    // A signing of the identity carrying its chain and the role certificates.
    OperatorSigningRecord Signing(const CommandLinePKI::Identity& identity, const std::vector<X509*>& roles) {
        OperatorSigningRecord record;
        record.user = identity.name;
        record.server = "root.example";
        record.certificate = AutoX509(X509_dup(identity.certificate.Get()));
        record.certificates = pki_->Stack({&identity, &site_, &pki_->Authority()});
        for (X509* role : roles) record.certificates.Push(role);
        return record;
    }

    AutoX509 Role(const CommandLinePKI::Identity& identity, bool owner) {
        return CreateCustomSiteCertificate(ConstData(kSite), owner, identity.certificate.Get(), site_.certificate.Get(),
                                           siteKey_.Get());
    }

    // Runs the search for one user whose recorded certificate is the held one.
    std::vector<std::string> Reissued(const std::string& user, const OperatorSigningRecord& record,
                                      bool recorded = true) {
        CustomSiteRoleAuthorizationPolicy policy(masthead_.GetSignatureResult());
        OperatorCertificateMap operators;
        operators[user] = AutoX509(X509_dup(record.certificate.Get()));
        OperatorCertificateHolder holder;
        if (recorded) holder.ordinary = operators[user];
        CustomSiteReissue request;
        request.siteName = kSite;
        request.policy = &policy;
        request.operators = &operators;
        request.holder = &holder;
        request.users[user].user = OperatorRecord{user, "Operator"};
        request.users[user].records.push_back(Signing(record));
        request.issuer = site_.certificate.Get();
        request.masthead = &masthead_;
        request.server = "root.example";
        std::vector<std::string> calls;
        request.reissue = [&calls](bool owner, X509*, const std::string& name, const std::string& site) {
            calls.push_back((owner ? "owner " : "user ") + name + " " + site);
        };
        int done = 0;
        request.done = [&done] { ++done; };
        ReissueCustomSiteCertificates(request);
        EXPECT_EQ(done, 1);
        return calls;
    }

    static OperatorSigningRecord Signing(const OperatorSigningRecord& record) {
        OperatorSigningRecord copy;
        copy.user = record.user;
        copy.server = record.server;
        copy.certificate = record.certificate;
        copy.certificates = record.certificates;
        return copy;
    }

    static constexpr char kSite[] = "CustomSite_Ops";
};

TEST_F(CustomSiteReissueTest, EachUsersRoleIsFoundOnce) {
    const CommandLinePKI::Identity bob = MakeOperator("Bob", "Operator", 8, "bob");
    const CommandLinePKI::Identity carl = MakeOperator("Carl", "Operator", 9, "carl");
    const AutoX509 janeOwns = Role(jane_, true);
    const AutoX509 janeUses = Role(jane_, false);
    const AutoX509 bobUses = Role(bob, false);

    EXPECT_EQ(Reissued("jane", Signing(jane_, {janeOwns.Get(), janeUses.Get()})),
              std::vector<std::string>{"owner jane CustomSite_Ops"})
        << "both roles: reported once, as owner";
    EXPECT_EQ(Reissued("bob", Signing(bob, {bobUses.Get()})), std::vector<std::string>{"user bob CustomSite_Ops"});
    EXPECT_TRUE(Reissued("carl", Signing(carl, {})).empty()) << "no role";
    EXPECT_TRUE(Reissued("bob", Signing(bob, {janeOwns.Get()})).empty()) << "another user's role certificate";
    EXPECT_TRUE(Reissued("bob", Signing(bob, {bobUses.Get()}), false).empty())
        << "not the certificate recorded for the user";

    // An identity outside the deployment is skipped.
    CommandLinePKI other("Other");
    const CommandLinePKI::Identity stranger =
        other.MakeCertificate("stranger", "/CN=Stranger", &other.Site(), 5, {"basicConstraints = CA:FALSE"}, "", 30);
    EXPECT_TRUE(Reissued("stranger", Signing(stranger, {})).empty());
}

}  // namespace
