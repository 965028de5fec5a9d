#pragma once
// Which signers may sign an operator's password text (the SignedEncryptedPassword
// of a USERINFO row): the masthead's own signers (a chain of three
// certificates), or the operator's own certificate under them (a chain of
// four) whose serial number is the operator's sequence number in the
// masthead's operator list. A certificate bound to a site cannot sign it.

#include <string>
#include <string_view>

#include "Sharewell/OpenSSL/SignaturePolicy.h"
#include "Sharewell/Trust/MastheadItem.h"

class OperatorSignaturePolicy : public PKCS7SignaturePolicy {
public:
    // Trusts the three certificates at the root end of every signer chain of
    // the masthead. The masthead must outlive the policy.
    OperatorSignaturePolicy(std::string userName, const MastheadItem& masthead);

    bool IsAuthorizedChain(const AutoX509Stack& chain) const override;
    // IntendedSiteDoesNotMatch when the certificate carries an intended-site
    // extension (a certificate without one passes).
    void CheckSignerCertificate(X509* signer) const override;

private:
    const MastheadItem& masthead_;
    std::string userName_;
};

// Verifies a signed password text for the operator. True when a signer is
// authorized; otherwise logs to "critical" "Password signature is not signed
// by an authorized party for user: " + name (signatures verified, none
// authorized) or "Password signature could not be verified for user: " + name
// (anything else) and returns false.
// When content is given, it receives the verified content, its lines ended by
// LF: the only text a record's keys may be read from.
bool VerifyOperatorPasswordText(std::string_view signedText, const std::string& userName, const MastheadItem& masthead,
                                std::string* content = nullptr);
