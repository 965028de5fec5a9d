#pragma once
// Who may sign a custom site's content. A signer may when its chain is one
// the masthead's own signers' chains authorize and it holds the site's owner
// role (or, for reading content, its user role): an administrator's or the
// site certificate's chain holds both by itself; an operator holds a role
// through a role certificate carried with the signature (the profile is in
// Sharewell/Trust/DesignNote.md).

#include <string>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/OpenSSL/FileListSignaturePolicy.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/OpenSSL/RoleAuthorization.h"
#include "Sharewell/OpenSSL/SignaturePolicy.h"
#include "Sharewell/OpenSSL/SignatureVerificationResult.h"

// The signer holds neither role; reported as an unauthorized signature.
VNT_DECLARE_EXCEPTION(CustomSiteCertificateChainIsUnauthorized, CertificateChainIsUnauthorizedForUnknownReason);

// The role test over the masthead's signer chains.
class CustomSiteRoleAuthorizationPolicy : public RoleAuthorizationPolicy {
public:
    // Role certificates are checked against the revocation lists of the
    // store given (the process-wide one when null).
    explicit CustomSiteRoleAuthorizationPolicy(const SignatureVerificationResult& masthead,
                                               const CRLStore* lists = nullptr);

    // A chain of three or four certificates whose second and third from the
    // trusted end match those of one of the masthead's signer chains.
    bool IsAuthorizedChain(const AutoX509Stack& chain) const override;
    // For the two custom-site roles (any value): a chain of exactly three
    // (the site certificate's), or of four whose signer is untyped or an
    // administrator. Any other role: false.
    bool ChainGrantsRole(const CertificateRole& role, const AutoX509Stack& chain) const override;
    // The owner role: ChainGrantsRole. The user role: the same, or else the
    // owner role of the same site (an owner may act as a user).
    bool HoldsRole(const CertificateRole& role, const AutoX509Stack& chain, const AutoX509Stack& others) const override;
    const CRLStore& GetRevocationStore() const override;

private:
    FileListSignaturePolicy chains_;
    const CRLStore* lists_;
};

// What a signer needs of a custom site.
enum class CustomSiteAccess : int {
    Owner = 0,        // the owner role
    OwnerOrUser = 1,  // the owner role, or else the user role
};

// The acceptance policy of a custom site's content: it trusts the root and
// the two certificates below it of every signer chain of the masthead,
// verifies a signer's chain with the revocation check, refuses a signer
// certificate whose intended-site extension names another site, and
// requires the role.
class CustomSiteSignaturePolicy : public PKCS7SignaturePolicy {
public:
    CustomSiteSignaturePolicy(const SignatureVerificationResult& masthead, std::string decoratedSiteName,
                              CustomSiteAccess access);
    CustomSiteSignaturePolicy(const SignatureVerificationResult& masthead, std::string decoratedSiteName, int access);

    // Remembers the signature's other certificates for the role test.
    AutoX509Stack BuildSignerChain(X509* signer, const AutoX509Stack& untrusted) const override;
    void CheckSignerCertificate(X509* signer) const override;
    // CustomSiteCertificateChainIsUnauthorized when the chain lacks the role
    // (or the access kind is unknown).
    void CheckSigner(const AutoX509Stack& chain) const override;

    const std::string& GetSiteName() const { return siteName_; }

private:
    SignatureVerificationResult masthead_;
    std::string siteName_;
    int access_;
    mutable AutoX509Stack others_;
};
