/*
 * Checks PKCS#7 signatures against digests of the content and decides which signers the acceptance
 * policies authorize. AddSignature finds each signer's certificate and checks its signature at
 * once; ApplyPolicy later builds and judges a chain for the signers that verified. Both leave
 * their findings in the signer records and the shared result, which RequireAuthorizedSigner turns
 * into a plain return or an exception. Signatures must therefore be added before policies are
 * applied.
 */
#include "Sharewell/OpenSSL/SignedContentVerifier.h"

#include "Sharewell/OpenSSL/CRLStore.h"
#include "Sharewell/OpenSSL/ChainVerification.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/OpenSSL/PKCS7Signature.h"
#include "Sharewell/OpenSSL/SignaturePolicy.h"

SignedContentVerifier::SignedContentVerifier() = default;
SignedContentVerifier::~SignedContentVerifier() = default;

// These certificates can identify a signer only for signatures added afterwards, since a record
// whose certificate was not found is not revisited. ApplyPolicy gathers its pool anew, so later
// additions can still complete a chain there.
void SignedContentVerifier::AddSupportingCertificates(const AutoX509Stack& certificates) {
    for (std::size_t i = 0; i < certificates.Size(); ++i) supporting_.PushUnique(certificates.At(i));
}

void SignedContentVerifier::AddPolicy(const PKCS7SignaturePolicy& policy) { policies_.push_back(&policy); }

AutoX509Stack SignedContentVerifier::GetSignatureCertificates() const {
    AutoX509Stack certificates;
    for (const AutoPKCS7& signature : signatures_) {
        const AutoX509Stack carried = GetPKCS7Certificates(signature.Get());
        for (std::size_t i = 0; i < carried.Size(); ++i) certificates.PushUnique(carried.At(i));
    }
    return certificates;
}

AutoX509Stack SignedContentVerifier::GetAllCertificates() const {
    AutoX509Stack certificates = GetSignatureCertificates();
    for (std::size_t i = 0; i < supporting_.Size(); ++i) certificates.PushUnique(supporting_.At(i));
    return certificates;
}

void SignedContentVerifier::AddSignature(AutoPKCS7 signature, const HashAlgorithmSet& contentDigests) {
    if (!signature) return;
    // The signature is stored before the pool is built so that its own certificates are in the
    // pool, along with those of earlier signatures. signatures_ does not change again in this
    // method, so the raw message pointer stays valid.
    signatures_.push_back(std::move(signature));
    const std::size_t index = signatures_.size() - 1;
    PKCS7* message = signatures_.back().Get();

    const AutoX509Stack pool = GetAllCertificates();
    const AutoX509CRLStack lists = GetPKCS7CRLs(message);
    // Carried lists enter the store before a policy judges these signers, so a policy that reads
    // the same store can refuse a signer on a list its own message brought.
    if (!lists.IsEmpty()) {
        CRLStore& store = revocation_ != nullptr ? *revocation_ : CRLStore::GetInstance();
        store.AddCRLs(lists.Get(), pool);
    }

    for (std::size_t i = 0; i < GetPKCS7SignerCount(message); ++i) {
        PKCS7_SIGNER_INFO* info = GetPKCS7SignerInfo(message, i);
        SignerRecord record;
        record.signature = index;
        record.signerInfo = i;
        X509* certificate = FindSignerCertificate(info, pool);
        // Without a certificate the record is still kept, unverified and with no chain, so each
        // signer info has its record and ApplyPolicy passes over this one.
        if (certificate != nullptr) {
            record.certificate = AutoX509::Share(certificate);
            record.verified = VerifyPKCS7Signer(message, info, certificate, contentDigests);
            record.untrustedChain = BuildUntrustedChain(certificate, pool);
        }
        if (record.verified) result_.SetVerified(true);
        signers_.push_back(std::move(record));
    }
}

void SignedContentVerifier::Reset() {
    signatures_.clear();
    signers_.clear();
    result_.Clear();
}

bool SignedContentVerifier::IsVerified() const { return result_.IsVerified(); }

namespace {

// How much a refusal tells: a later policy's refusal replaces an earlier one
// only when it tells more, so a revoked certificate is not reported as
// untrusted because another policy did not know its root.
int Weight(SignerRefusal refusal) {
    switch (refusal) {
        case SignerRefusal::None: return 0;
        case SignerRefusal::Other: return 1;
        case SignerRefusal::NotTrusted: return 2;
        case SignerRefusal::NotAuthorized: return 3;
        case SignerRefusal::NotIntendedForSite: return 3;
        case SignerRefusal::Revoked: return 4;
    }
    return 0;
}

}  // namespace

bool SignedContentVerifier::ApplyPolicy(const PKCS7SignaturePolicy& policy) {
    bool authorizedAny = false;
    const AutoX509Stack pool = GetAllCertificates();
    for (SignerRecord& signer : signers_) {
        // A signer that an earlier policy authorized is skipped, so its chain is not added to the
        // result twice.
        if (!signer.verified || signer.authorized) continue;
        SignerRefusal refusal = SignerRefusal::Other;
        try {
            policy.CheckSignerCertificate(signer.certificate.Get());
            AutoX509Stack chain = policy.BuildSignerChain(signer.certificate.Get(), pool);
            policy.CheckSigner(chain);
            // Nothing is recorded until all three policy calls have returned, so a refused signer
            // keeps an empty chain.
            signer.chain = chain;
            signer.authorized = true;
            signer.refusal = SignerRefusal::None;
            result_.AddSignerChain(chain);
            authorizedAny = true;
            continue;
        } catch (const NoTrustedCertificates&) {
            refusal = SignerRefusal::NotTrusted;
        } catch (const CertificateRevoked&) {
            refusal = SignerRefusal::Revoked;
        } catch (const CertificateChainIsUnauthorizedForUnknownReason&) {
            refusal = SignerRefusal::NotAuthorized;
        } catch (const IntendedSiteDoesNotMatch&) {
            refusal = SignerRefusal::NotIntendedForSite;
        } catch (const IntendedSiteNotPresent&) {
            refusal = SignerRefusal::NotIntendedForSite;
        } catch (const NoAuthorizedSignature&) {
            refusal = SignerRefusal::NotAuthorized;
        } catch (const std::exception&) {
            refusal = SignerRefusal::Other;
        }
        // A failed check can leave entries in OpenSSL's error queue, where a later caller could
        // take them for its own.
        ClearOpenSSLErrors();
        // The comparison is strict: after NotAuthorized (3), NotIntendedForSite (3) changes
        // nothing, while Revoked (4) replaces either.
        if (Weight(refusal) > Weight(signer.refusal)) signer.refusal = refusal;
    }
    return authorizedAny;
}

void SignedContentVerifier::RequireAuthorizedSignature() {
    for (const PKCS7SignaturePolicy* policy : policies_) ApplyPolicy(*policy);
    RequireAuthorizedSigner();
}

void SignedContentVerifier::RequireAuthorizedSigner() const {
    if (!IsVerified()) throw NoVerifiedSignature();
    SignerRefusal first = SignerRefusal::None;
    for (const SignerRecord& signer : signers_) {
        if (signer.authorized) return;
        // If no policy was applied, first stays None and ThrowSignerRefusal raises the plain
        // NoAuthorizedSignature.
        if (signer.verified && first == SignerRefusal::None) first = signer.refusal;
    }
    ThrowSignerRefusal(first);
}

void ThrowSignerRefusal(SignerRefusal refusal) {
    switch (refusal) {
        case SignerRefusal::NotTrusted: throw SignerChainNotTrusted();
        case SignerRefusal::Revoked: throw SignerCertificateRevoked();
        case SignerRefusal::NotAuthorized: throw SignerChainNotAuthorized();
        case SignerRefusal::NotIntendedForSite: throw SignerNotIntendedForSite();
        default: throw NoAuthorizedSignature();
    }
}
