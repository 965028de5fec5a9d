/*
 * Checks CheckRoleAuthorization against a small policy and a table of role certificates. One
 * certificate fits the signer in every respect, and the others each depart from it in one point,
 * so a wrongly accepted case shows which check failed. The signer's own chain does not grant the
 * role, so a true result in the table can come only from the role certificate. Two last checks
 * cover a chain that grants the role by itself and a policy that throws.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Sharewell/OpenSSL/RoleAuthorization.h"
#include "Sharewell/OpenSSL/TestPKI.h"

namespace {

// Authorizes chains of four whose second certificate is the site's.
class SitePolicy : public RoleAuthorizationPolicy {
public:
    explicit SitePolicy(X509* site) : site_(site) {}
    bool IsAuthorizedChain(const AutoX509Stack& chain) const override {
        // The size is tested first, so the second certificate is read only when it exists. A role
        // chain keeps both the length and the site, and so passes as well.
        return chain.Size() == 4 && X509_cmp(chain.At(1), site_) == 0;
    }
    bool ChainGrantsRole(const CertificateRole&, const AutoX509Stack& chain) const override {
        if (throwInGrant) throw std::runtime_error("broken");
        // Signers without name attributes hold every role.
        return X509_NAME_get_index_by_NID(X509_get_subject_name(chain.At(0)), NID_name, -1) < 0;
    }
    // Switched on by the test to make the role check raise.
    bool throwInGrant = false;

private:
    // Borrowed, so the hierarchy that owns the certificate has to outlive the policy.
    X509* site_;
};

AutoX509Stack Chain(std::initializer_list<X509*> certificates) {
    AutoX509Stack chain;
    for (X509* certificate : certificates) chain.Push(certificate);
    return chain;
}

TEST(OpenSSLRoleAuthorization, RoleCertificatesServeTheirOwnKeyOnly) {
    const TestHierarchy h = TestHierarchy::Make();
    const TestHierarchy other = TestHierarchy::Make("Other");
    const TestIdentity signer = h.MakeOperator("7");
    const CertificateRole owner = MakeCustomSiteOwnerRole("custom-one");

    // Role certificates state the signer's subject, as the profile has it.
    CertificateFields roleFields;
    // These fields describe the fitting certificate. They are changed step by step below, and each
    // change is undone before the next variant, so that every certificate differs in one respect
    // only.
    roleFields.commonName = "Operator 7";
    roleFields.nameAttributes = {"Type:Operator"};
    roleFields.serialHex = "70";
    roleFields.privateExtensions = {{PrivateObject::CustomSiteOwner, "custom-one"}};
    const TestIdentity sameKey = MakeTestIdentityWithKey(roleFields, signer.key, &h.site);
    // Made without the signer's key, so it gets the right subject, issuer and role but a key of
    // its own.
    const TestIdentity otherKey = MakeTestIdentity(roleFields, &h.site);
    const TestIdentity otherIssuer = MakeTestIdentityWithKey(roleFields, signer.key, &other.site);
    roleFields.privateExtensions = {{PrivateObject::CustomSiteOwner, "custom-two"}};
    const TestIdentity otherValue = MakeTestIdentityWithKey(roleFields, signer.key, &h.site);
    roleFields.privateExtensions = {{PrivateObject::CustomSiteOwner, "custom-one"}};
    roleFields.commonName = "Operator 7 role";
    const TestIdentity otherSubject = MakeTestIdentityWithKey(roleFields, signer.key, &h.site);
    roleFields.commonName = "Operator 7";
    roleFields.isCA = true;
    const TestIdentity authority = MakeTestIdentityWithKey(roleFields, signer.key, &h.site);
    roleFields.isCA = false;
    roleFields.notBefore = -7200;
    roleFields.notAfter = -3600;
    // The validity window, -7200 to -3600, has closed already, while everything else fits.
    const TestIdentity expired = MakeTestIdentityWithKey(roleFields, signer.key, &h.site);

    SitePolicy policy(h.site.certificate.Get());
    const AutoX509Stack chain = Chain(
        {signer.certificate.Get(), h.site.certificate.Get(), h.authority.certificate.Get(), h.root.certificate.Get()});
    // The signer is left out, so the chain has three certificates and the authority comes second.
    // The policy refuses it before the fitting role certificate is looked at.
    const AutoX509Stack shortChain =
        Chain({h.site.certificate.Get(), h.authority.certificate.Get(), h.root.certificate.Get()});

    const struct {
        const char* name;
        const AutoX509Stack* chain;
        std::vector<X509*> others;
        bool holds;
    } cases[] = {
        {"no role certificate", &chain, {}, false},
        {"role certificate for the signer's key", &chain, {sameKey.certificate.Get()}, true},
        {"role certificate for another key", &chain, {otherKey.certificate.Get()}, false},
        {"role certificate of another issuer", &chain, {otherIssuer.certificate.Get()}, false},
        {"role with another value", &chain, {otherValue.certificate.Get()}, false},
        {"role certificate naming another subject", &chain, {otherSubject.certificate.Get()}, false},
        {"role certificate that is a CA", &chain, {authority.certificate.Get()}, false},
        {"expired role certificate", &chain, {expired.certificate.Get()}, false},
        {"chain not authorized", &shortChain, {sameKey.certificate.Get()}, false},
    };
    for (const auto& c : cases) {
        // Names the table row in a failure message, since all rows share one expectation.
        SCOPED_TRACE(c.name);
        AutoX509Stack others;
        for (X509* certificate : c.others) others.Push(certificate);
        EXPECT_EQ(CheckRoleAuthorization(owner, policy, *c.chain, others), c.holds);
    }

    // An administrator's chain holds the role by itself; a failing role test
    // counts as false.
    const TestIdentity untyped = MakeTestIdentity(CertificateFields{"Untyped"}, &h.site);
    const AutoX509Stack untypedChain = Chain(
        {untyped.certificate.Get(), h.site.certificate.Get(), h.authority.certificate.Get(), h.root.certificate.Get()});
    EXPECT_TRUE(CheckRoleAuthorization(owner, policy, untypedChain, AutoX509Stack()));
    policy.throwInGrant = true;
    // The same chain that just succeeded now gives false, so the exception alone makes the
    // difference.
    EXPECT_FALSE(CheckRoleAuthorization(owner, policy, untypedChain, AutoX509Stack()));
}

}  // namespace
