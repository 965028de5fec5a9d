/*
 * Verifies an action while streaming its signed content through a tee to a MIME parser and to the
 * caller's receiver. The parser hands the subject to VerifySubscriptionReceiver, which throws at
 * the end of the message if it does not fit. The policy then decides whether the signer is
 * authorized.
 */
#include "Database/Propagation/SubscriptionVerification.h"

#include "Database/Propagation/SubscriptionVerificationInternal.h"
#include "Sharewell/MIME/MessageMaker.h"
#include "Sharewell/OpenSSL/VerifySignedText.h"
#include "Sharewell/Pipeline/LineTee.h"
#include "Sharewell/Pipeline/NullReceivers.h"

// Without this, a message lacking a subject could pass on the one left by an earlier message.
void VerifySubscriptionReceiver::BeginMessage(std::uint64_t) { subject_.clear(); }

DataReceiver& VerifySubscriptionReceiver::GetFieldReceiver(std::uint64_t, ConstData name) {
    // The comparison relies on header names arriving in lower case.
    if (name.view() == "subject") return subjectReceiver_;
    return GetNullDataReceiver();
}

void VerifySubscriptionReceiver::EndMessage(std::uint64_t) {
    if (subject_ == "Subscribe to Site " + expected_ || subject_ == "Unsubscribe from Site " + expected_) return;
    throw InvalidSubscription();
}

FileListSignaturePolicy MakeSubscriptionPolicy(const MastheadItem& deploymentMasthead) {
    FileListSignaturePolicy policy(true, 0, false, false, "actionsite");
    policy.TrustSignerChains(deploymentMasthead.GetSignatureResult());
    return policy;
}

void VerifySignedSubscription(ConstData action, const MastheadItem& siteMasthead,
                              const MastheadItem& deploymentMasthead, SignedContentVerifier& verifier,
                              LineReceiver& content) {
    // The two mastheads have separate roles: the site's supplies the URL expected in the subject,
    // the deployment's supplies the signers to trust.
    VerifySubscriptionReceiver subject(ConstData(siteMasthead.GetGatherURL()));
    MessageMaker message(subject);
    LineTee2 tee(message, content);
    const FileListSignaturePolicy policy = MakeSubscriptionPolicy(deploymentMasthead);
    VerifySignedText(action, tee, verifier, policy);
}

void VerifySubscriptionAction(ConstData action, const MastheadItem& siteMasthead,
                              const MastheadItem& deploymentMasthead, const AutoX509Stack& actionSiteCertificates) {
    SignedContentVerifier verifier;
    verifier.AddSupportingCertificates(actionSiteCertificates);
    VerifySignedSubscription(action, siteMasthead, deploymentMasthead, verifier, GetNullLineReceiver());
}
