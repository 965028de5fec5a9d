#pragma once
// The check of a site's subscription and unsubscription actions: each must be
// signed by a chain that the deployment's masthead authorizes for the master
// action site (the site certificate, or an administrator's certificate under
// it), and its subject must name the site by its masthead's gather URL.

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/MIME/MessageReceiver.h"
#include "Sharewell/OpenSSL/FileListSignaturePolicy.h"
#include "Sharewell/OpenSSL/OpenSSLHolders.h"
#include "Sharewell/OpenSSL/SignedContentVerifier.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/Trust/MastheadItem.h"

// The subject names another site, or none.
VNT_DECLARE_EXCEPTION(InvalidSubscription, DebuggableException);

// Collects the "subject" header of the signed content and, at the end of the
// message, requires it to be "Subscribe to Site " or "Unsubscribe from Site "
// followed by the expected gather URL, byte for byte.
class VerifySubscriptionReceiver : public MessageReceiver {
public:
    VerifySubscriptionReceiver() = default;
    explicit VerifySubscriptionReceiver(ConstData expectedGatherURL) : expected_(expectedGatherURL.ToString()) {}
    void SetExpectedGatherURL(ConstData url) { expected_ = url.ToString(); }

    void BeginMessage(std::uint64_t offset) override;
    DataReceiver& GetFieldReceiver(std::uint64_t offset, ConstData name) override;
    // InvalidSubscription when the subject is not one of the two texts.
    void EndMessage(std::uint64_t offset) override;

    const std::string& GetSubject() const { return subject_; }

private:
    std::string expected_;
    std::string subject_;
    StringReceiver subjectReceiver_{subject_};
};

// Verifies the action with the verifier, passing the signed content to the
// subject check and to `content`. Raises InvalidSubscription, the MIME
// parser's errors, NoVerifiedSignature or NoAuthorizedSignature.
void VerifySignedSubscription(ConstData action, const MastheadItem& siteMasthead,
                              const MastheadItem& deploymentMasthead, SignedContentVerifier& verifier,
                              LineReceiver& content);

// The same with a verifier of its own that also takes the caller's
// certificates of the master action site for building signer chains.
void VerifySubscriptionAction(ConstData action, const MastheadItem& siteMasthead,
                              const MastheadItem& deploymentMasthead, const AutoX509Stack& actionSiteCertificates);
