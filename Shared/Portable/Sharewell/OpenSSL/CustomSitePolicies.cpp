/*
 * Decides who may sign a custom site's content by joining a chain test with a role test. The
 * signature policy verifies the signer's chain against certificates taken from the masthead's
 * signer chains, then asks a role policy built from the same masthead whether that chain, or a
 * role certificate carried beside it, gives the role. BuildSignerChain has to run before
 * CheckSigner for the same signer, because it leaves the carried certificates in others_.
 */
#include "Sharewell/OpenSSL/CustomSitePolicies.h"

#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/OpenSSL/ChainVerification.h"
#include "Sharewell/OpenSSL/PrivateObjects.h"

namespace {

bool IsCustomSiteRole(const CertificateRole& role) {
    return role.nid == GetPrivateObjectNID(PrivateObject::CustomSiteOwner) ||
           role.nid == GetPrivateObjectNID(PrivateObject::CustomSiteUser);
}

}  // namespace

CustomSiteRoleAuthorizationPolicy::CustomSiteRoleAuthorizationPolicy(const SignatureVerificationResult& masthead,
                                                                     const CRLStore* lists)
    : chains_(false, 0, false, false, std::string()), lists_(lists) {
    chains_.TrustSignerChains(masthead);
}

const CRLStore& CustomSiteRoleAuthorizationPolicy::GetRevocationStore() const {
    return lists_ != nullptr ? *lists_ : RoleAuthorizationPolicy::GetRevocationStore();
}

bool CustomSiteRoleAuthorizationPolicy::IsAuthorizedChain(const AutoX509Stack& chain) const {
    return chains_.IsAuthorizedChain(chain);
}

// The role's value is not read, so a chain that passes here grants the role for any site name. A
// chain of two or of five fails whatever the signer's type.
bool CustomSiteRoleAuthorizationPolicy::ChainGrantsRole(const CertificateRole& role, const AutoX509Stack& chain) const {
    if (!IsCustomSiteRole(role)) return false;
    if (chain.Size() == 3) return true;
    return chain.Size() == 4 && IsUntypedOrAdministratorCertificate(chain.At(0));
}

bool CustomSiteRoleAuthorizationPolicy::HoldsRole(const CertificateRole& role, const AutoX509Stack& chain,
                                                  const AutoX509Stack& others) const {
    // Answers from the chain alone, without CheckRoleAuthorization, so the owner lookup that the
    // user role starts below cannot lead back into itself.
    if (role.nid == GetPrivateObjectNID(PrivateObject::CustomSiteOwner)) return ChainGrantsRole(role, chain);
    if (role.nid != GetPrivateObjectNID(PrivateObject::CustomSiteUser)) return false;
    return ChainGrantsRole(role, chain) ||
           CheckRoleAuthorization(MakeCustomSiteOwnerRole(ConstData(role.value)), *this, chain, others);
}

CustomSiteSignaturePolicy::CustomSiteSignaturePolicy(const SignatureVerificationResult& masthead,
                                                     std::string decoratedSiteName, CustomSiteAccess access)
    : CustomSiteSignaturePolicy(masthead, std::move(decoratedSiteName), static_cast<int>(access)) {}

// Holds the access kind as a plain int, so a number outside the enum, such as 2, gets as far as
// CheckSigner and is refused there.
CustomSiteSignaturePolicy::CustomSiteSignaturePolicy(const SignatureVerificationResult& masthead,
                                                     std::string decoratedSiteName, int access)
    : masthead_(masthead), siteName_(std::move(decoratedSiteName)), access_(access) {
    for (const AutoX509Stack& chain : masthead.GetSignerChains()) AddTrustedChain(chain);
}

AutoX509Stack CustomSiteSignaturePolicy::BuildSignerChain(X509* signer, const AutoX509Stack& untrusted) const {
    others_ = untrusted;
    AutoX509Stack chain =
        VerifyCertificateChain(GetTrustedCertificates().GetStore(), signer, untrusted.Get(), kSignerChainPurpose);
    // Works on the verified chain, not on the untrusted certificates, because the check takes each
    // certificate's neighbour as its issuer.
    CheckChainRevocation(chain, GetRevocationStore());
    return chain;
}

// Ties a certificate to one site where the role test does not: an administrator's chain grants the
// role for any site name, so an extension that names another site has to be refused here.
void CustomSiteSignaturePolicy::CheckSignerCertificate(X509* signer) const {
    CheckIntendedSiteExtension(signer, ConstData(siteName_), false);
}

void CustomSiteSignaturePolicy::CheckSigner(const AutoX509Stack& chain) const {
    // Hands on this policy's own revocation store, so role certificates and signer chains are
    // checked against the same lists.
    const CustomSiteRoleAuthorizationPolicy roles(masthead_, &GetRevocationStore());
    const CertificateRole owner = MakeCustomSiteOwnerRole(ConstData(siteName_));
    bool authorized = false;
    // With access 1, a signer who carries just a user role certificate fails the owner test and
    // passes the second one; with access 0 the same signer ends at the throw below.
    switch (access_) {
        case static_cast<int>(CustomSiteAccess::Owner):
            authorized = CheckRoleAuthorization(owner, roles, chain, others_);
            break;
        case static_cast<int>(CustomSiteAccess::OwnerOrUser):
            authorized = CheckRoleAuthorization(owner, roles, chain, others_) ||
                         CheckRoleAuthorization(MakeCustomSiteUserRole(ConstData(siteName_)), roles, chain, others_);
            break;
        default: throw CustomSiteCertificateChainIsUnauthorized();
    }
    if (!authorized) throw CustomSiteCertificateChainIsUnauthorized();
}
