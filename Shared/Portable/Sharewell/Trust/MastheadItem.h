#pragma once
// A site's masthead: the signed document that names the site, its gather
// location and the certificates that sign it. The file is an S/MIME
// multipart/signed message whose signed content is a multipart/related
// document; its header fields carry the settings and its parts the
// operator list (Content-ID "Operator-List") and an empty text part. The
// layout is described in DesignNote.md.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/OpenSSL/OpenSSLHolders.h"
#include "Sharewell/OpenSSL/SignatureVerificationResult.h"
#include "Sharewell/Time/Instant.h"
#include "Sharewell/Trust/MastheadOperatorList.h"
#include "Sharewell/Trust/MastheadSignaturePolicy.h"

// The signed content is no masthead: it has no gather URL.
VNT_DECLARE_EXCEPTION(NotAMasthead, DebuggableException);

class MastheadItem {
public:
    MastheadItem() = default;

    // Reads the masthead document from the file, verifies its signature
    // with the masthead policy of the option bits (MastheadSignaturePolicy.h)
    // and splits it into its header fields and operator list. File errors,
    // NoVerifiedSignature, NoAuthorizedSignature (a subclass telling why) and
    // NotAMasthead pass through; the item is changed only on success.
    void Load(const FileLocation& location, unsigned options);
    void Load(const FileLocation& location, unsigned options, const MastheadTrustAnchors& anchors);
    // The same from the document's bytes.
    void LoadText(ConstData text, unsigned options, const MastheadTrustAnchors& anchors,
                  const FileLocation& location = FileLocation());

    bool IsLoaded() const { return kind_ != 0; }
    const FileLocation& GetPath() const { return path_; }
    // The whole file as read.
    const std::string& GetText() const { return text_; }
    // The signed content (the masthead document), with CR LF line ends.
    const std::string& GetVerifiedContent() const { return content_; }

    // The kind that accepted the signer: 1, 2, 4 or 8 (0 before a load).
    unsigned GetKind() const { return kind_; }
    unsigned GetVerificationState() const { return kind_; }
    const MastheadSignaturePolicy& GetSignaturePolicy() const { return policy_; }

    // The first value of a header field of the document (names compared
    // without regard to case); empty when absent.
    std::string GetHeader(ConstData name) const;
    std::vector<std::string> GetHeaderValues(ConstData name) const;
    bool HasHeader(ConstData name) const;
    const std::vector<std::pair<std::string, std::string>>& GetHeaders() const { return headers_; }

    // "x-patchel-site-gather-url".
    const std::string& GetGatherURL() const { return gatherURL_; }
    // "x-patchel-site-name".
    std::string GetSiteName() const { return GetHeader("x-patchel-site-name"); }
    // "x-patchel-site-unique-site-id" in decimal; 0 when absent.
    std::uint32_t GetUniqueSiteID() const;
    // The unique site ID when set, else the serial number of the signer's
    // certificate; with the top bit set for the action-site kinds.
    std::uint32_t GetSiteID() const;
    std::uint32_t GetActionSiteID() const { return GetSiteID(); }
    // "x-patchel-site-serial-number" in decimal; 0 when absent.
    std::uint32_t GetSerialNumber() const;
    // "x-patchel-site-update-frequency" as a period (ParseMastheadPeriod).
    TimeInterval GetUpdateFrequency() const;
    std::string GetActionLockController() const { return GetHeader("x-vnt-action-lock-controller"); }
    std::string GetActionLockInitial() const { return GetHeader("x-vnt-action-lock-initial"); }
    std::vector<std::string> GetActionLockOmitSites() const { return GetHeaderValues("x-vnt-action-lock-omit-site"); }
    // "x-relevant-when"; empty when absent.
    std::string GetRelevance() const { return GetHeader("x-relevant-when"); }

    const MastheadOperatorList& GetOperatorList() const { return operators_; }

    // The verification: the chains that authorized the masthead's own
    // signature (signer first), every certificate its signatures carry, and
    // the signatures themselves.
    const SignatureVerificationResult& GetSignatureResult() const { return result_; }
    const std::vector<AutoX509Stack>& GetSignerChains() const { return result_.GetSignerChains(); }
    const AutoX509Stack& GetCertificates() const { return certificates_; }
    const std::vector<AutoPKCS7>& GetSignatures() const { return signatures_; }
    std::size_t GetSignatureCount() const { return signatures_.size(); }
    // The signer's certificate of the first authorized chain; null before a
    // load.
    X509* GetSignerCertificate() const;

    // The revocation store the masthead's signer is checked against (the
    // process-wide one unless set).
    void SetRevocationStore(CRLStore& store) { revocation_ = &store; }

private:
    FileLocation path_;
    std::string text_;
    std::string content_;
    unsigned kind_ = 0;
    MastheadSignaturePolicy policy_;
    std::vector<std::pair<std::string, std::string>> headers_;
    std::string gatherURL_;
    MastheadOperatorList operators_;
    SignatureVerificationResult result_;
    AutoX509Stack certificates_;
    std::vector<AutoPKCS7> signatures_;
    CRLStore* revocation_ = nullptr;
};

// The masthead of the master action site, loaded with options 6.
class ActionSiteMastheadItem : public MastheadItem {
public:
    using MastheadItem::Load;
    void Load(const FileLocation& location) { MastheadItem::Load(location, kActionSiteOptions); }

    static constexpr unsigned kActionSiteOptions = MastheadKindActionSite | MastheadKindActionSiteEvaluation;
};
