#pragma once
// The verification state of one signed message: its signatures, the signers
// whose signatures verified over the content, and which of them the
// acceptance policies authorize.

#include <cstddef>
#include <vector>

#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/OpenSSL/OpenSSLHolders.h"
#include "Sharewell/OpenSSL/SignatureVerificationResult.h"

class CRLStore;
class PKCS7SignaturePolicy;

// Why a policy refused a signer whose signature verified.
enum class SignerRefusal {
    None,
    NotTrusted,          // the chain does not lead to a trusted certificate
    Revoked,             // a certificate of the chain is revoked
    NotAuthorized,       // the chain is trusted but not authorized
    NotIntendedForSite,  // the intended-site check failed
    Other,
};

// One signer info of one signature.
struct SignerRecord {
    std::size_t signature = 0;     // index into GetSignatures
    std::size_t signerInfo = 0;    // index of the signer info in that signature
    AutoX509 certificate;          // null when the message does not carry it
    bool verified = false;         // the signature verified over the content
    AutoX509Stack untrustedChain;  // the certificate and its issuers among the carried ones
    bool authorized = false;
    AutoX509Stack chain;  // the authorized chain, signer first
    SignerRefusal refusal = SignerRefusal::None;
};

class SignedContentVerifier {
public:
    SignedContentVerifier();
    ~SignedContentVerifier();
    SignedContentVerifier(const SignedContentVerifier&) = delete;
    SignedContentVerifier& operator=(const SignedContentVerifier&) = delete;

    // Certificates that may complete signer chains; an empty stack adds
    // nothing.
    void AddSupportingCertificates(const AutoX509Stack& certificates);
    const AutoX509Stack& GetSupportingCertificates() const { return supporting_; }

    // The store that revocation lists carried by signatures are added to;
    // the process-wide one unless set.
    void SetRevocationStore(CRLStore& store) { revocation_ = &store; }

    // Attaches a policy that RequireAuthorizedSignature applies; it must
    // outlive the verifier's use.
    void AddPolicy(const PKCS7SignaturePolicy& policy);

    // A signature read from the message, checked at once against the
    // digests of the content: one record per signer info. Carried
    // revocation lists go to the revocation store.
    void AddSignature(AutoPKCS7 signature, const HashAlgorithmSet& contentDigests);

    // Forgets signatures, signers and results; keeps supporting certificates
    // and policies.
    void Reset();

    // True when at least one signer's signature verified.
    bool IsVerified() const;

    // Applies a policy to every verified signer not yet authorized: slot 3
    // with the signer's certificate, slot 2 to build its chain, slot 4 on the
    // chain. A signer for which one of them raises is not authorized; its
    // refusal is kept unless an earlier policy's refusal told more. True when
    // the policy authorized at least one signer.
    bool ApplyPolicy(const PKCS7SignaturePolicy& policy);

    // Applies the attached policies, then raises NoVerifiedSignature when no
    // signature verified and a NoAuthorizedSignature (the subclass of the
    // first verified signer's refusal) when none is authorized.
    void RequireAuthorizedSignature();
    // The same test without applying anything.
    void RequireAuthorizedSigner() const;

    const SignatureVerificationResult& GetResult() const { return result_; }
    const std::vector<AutoPKCS7>& GetSignatures() const { return signatures_; }
    const std::vector<SignerRecord>& GetSigners() const { return signers_; }
    // Every certificate of every signature, then the supporting ones.
    AutoX509Stack GetAllCertificates() const;
    // The signature certificates only.
    AutoX509Stack GetSignatureCertificates() const;

private:
    AutoX509Stack supporting_;
    std::vector<const PKCS7SignaturePolicy*> policies_;
    std::vector<AutoPKCS7> signatures_;
    std::vector<SignerRecord> signers_;
    SignatureVerificationResult result_;
    CRLStore* revocation_ = nullptr;
};

// Raises the NoAuthorizedSignature subclass for a refusal.
[[noreturn]] void ThrowSignerRefusal(SignerRefusal refusal);
