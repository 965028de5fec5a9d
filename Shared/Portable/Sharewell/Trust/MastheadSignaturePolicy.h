#pragma once
// Which signers a masthead may have. A masthead is accepted under one of
// four kinds, each with its own trust anchors (see DesignNote.md):
//
//   8 consumer masthead     folder "consumer"
//   1 enterprise masthead   folder "enterprise"
//   2 action-site masthead  folder "actionsite"
//   4 action-site masthead  folder "actionsite-evaluation"
//
// The options of a load select kinds by these bits; the kinds are tried in
// the order 8, 1, 2, 4 and the first that authorizes a signer decides.

#include <array>
#include <cstddef>
#include <string>

#include "Sharewell/OpenSSL/OpenSSLHolders.h"
#include "Sharewell/OpenSSL/SignaturePolicy.h"
#include "Sharewell/Threads/CriticalSection.h"

class FileLocation;
class SignedContentVerifier;

enum MastheadKind : unsigned {
    MastheadKindEnterprise = 1,
    MastheadKindActionSite = 2,
    MastheadKindActionSiteEvaluation = 4,
    MastheadKindConsumer = 8,
    MastheadKindAll = 15,
};

// True for the two action-site kinds.
constexpr bool IsActionSiteMastheadKind(unsigned kind) {
    return kind == MastheadKindActionSite || kind == MastheadKindActionSiteEvaluation;
}

// The folder name of a kind ("" for anything else).
const char* GetMastheadKindFolderName(unsigned kind);

// The trusted root certificates of each kind.
class MastheadTrustAnchors {
public:
    // The process-wide anchors, loaded on first use from the default folder
    // (GetDefaultFolder); empty when it does not exist. The folder is looked
    // at again at most once a second, and a changed folder is read again:
    // anchors added to it are trusted without a restart (an anchor removed
    // from it stays trusted until the process starts again).
    static MastheadTrustAnchors& GetInstance();
    // "<configuration directory>/trust-anchors" below the installation root.
    static std::string GetDefaultFolder();

    MastheadTrustAnchors() = default;
    MastheadTrustAnchors(const MastheadTrustAnchors& other);
    MastheadTrustAnchors& operator=(const MastheadTrustAnchors& other);

    void AddAnchor(unsigned kind, X509* certificate);
    void AddAnchors(unsigned kind, const AutoX509Stack& certificates);
    // Reads every certificate file (".pem", ".crt", ".cer"; PEM or DER) of
    // each kind's subfolder of the folder and returns how many certificates
    // it added. Unreadable files are skipped.
    std::size_t LoadFolder(const FileLocation& folder);
    // A copy of a kind's anchors (empty for an unknown kind).
    AutoX509Stack GetAnchors(unsigned kind) const;
    void Clear();

private:
    static std::size_t IndexOf(unsigned kind);

    mutable CriticalSection section_;
    std::array<AutoX509Stack, 4> anchors_;
};

// The policy of one kind: a chain that verifies to one of the kind's anchors
// and holds exactly three certificates (anchor, authority, the site's
// certificate); for the action-site kinds the signer's certificate must be
// untyped or an administrator's.
class MastheadKindPolicy : public PKCS7SignaturePolicy {
public:
    MastheadKindPolicy(unsigned kind, const AutoX509Stack& anchors);

    bool IsAuthorizedChain(const AutoX509Stack& chain) const override;
    unsigned GetKind() const { return kind_; }

private:
    unsigned kind_;
};

// The options of a load and the anchors they are checked against; copied
// with the masthead.
class MastheadSignaturePolicy {
public:
    MastheadSignaturePolicy() = default;
    explicit MastheadSignaturePolicy(unsigned options,
                                     const MastheadTrustAnchors& anchors = MastheadTrustAnchors::GetInstance());

    unsigned GetOptions() const { return options_; }

    // Tries the selected kinds in order on the verifier's signers and
    // returns the first kind that authorized one. NoVerifiedSignature when
    // no signature verified, a NoAuthorizedSignature subclass when no kind
    // authorized a signer.
    unsigned Authorize(SignedContentVerifier& verifier) const;

    // The revocation store the kinds check against (the process-wide one
    // unless set).
    void SetRevocationStore(const CRLStore& store) { revocation_ = &store; }

private:
    unsigned options_ = 0;
    MastheadTrustAnchors anchors_;
    const CRLStore* revocation_ = nullptr;
};
