#include "ReportIngest/Queries/OperatorSignaturePolicy.h"

#include "Sharewell/Log/LogStream.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/OpenSSL/FileListSignaturePolicy.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/OpenSSL/PrivateObjects.h"
#include "Sharewell/OpenSSL/VerifySignedText.h"
#include "Sharewell/Pipeline/NullReceivers.h"

OperatorSignaturePolicy::OperatorSignaturePolicy(std::string userName, const MastheadItem& masthead)
    : masthead_(masthead), userName_(std::move(userName)) {
    for (const AutoX509Stack& chain : masthead_.GetSignerChains()) AddTrustedChain(chain);
}

bool OperatorSignaturePolicy::IsAuthorizedChain(const AutoX509Stack& chain) const {
    const std::vector<AutoX509Stack>& mastheadChains = masthead_.GetSignerChains();
    if (mastheadChains.empty() || chain.IsEmpty()) return false;
    const std::size_t size = chain.Size();
    if (size != 3 && size != 4) return false;
    bool matched = false;
    for (const AutoX509Stack& trusted : mastheadChains) {
        if (trusted.Size() <= 2) continue;
        if (SecondCertificatesMatch(chain.FromEnd(1), trusted.FromEnd(1)) &&
            ThirdCertificatesMatch(chain.FromEnd(2), trusted.FromEnd(2))) {
            matched = true;
            break;
        }
    }
    if (!matched) return false;
    if (size == 3) return true;
    // An operator's own certificate: its serial number names the operator.
    // An unlisted operator has sequence number 0, which is also what a serial
    // number that is not a positive 32-bit value reads as: that pair must not
    // match.
    const std::uint32_t sequence = masthead_.GetOperatorList().FindByDatabaseName(userName_).GetSequenceNumber();
    return sequence != 0 && GetCertificateSerialNumber(chain.At(0)) == sequence;
}

void OperatorSignaturePolicy::CheckSignerCertificate(X509* signer) const { CheckIntendedSite("", false, signer); }

namespace {

// The signed content's lines, each ended by LF.
class ContentLines : public LineReceiver {
public:
    explicit ContentLines(std::string& text) : text_(text) {}
    void Begin(std::uint64_t) override { text_.clear(); }
    void ReceiveText(ConstData text) override { text_.append(text.view()); }
    void EndOfLine(std::uint64_t, std::uint64_t) override { text_ += '\n'; }

private:
    std::string& text_;
};

}  // namespace

bool VerifyOperatorPasswordText(std::string_view signedText, const std::string& userName, const MastheadItem& masthead,
                                std::string* content) {
    try {
        OperatorSignaturePolicy policy(userName, masthead);
        std::string verified;
        ContentLines lines(verified);
        VerifySignedText(ConstData(signedText),
                         content != nullptr ? static_cast<LineReceiver&>(lines) : GetNullLineReceiver(), policy);
        if (content != nullptr) *content = std::move(verified);
        return true;
    } catch (const NoAuthorizedSignature&) {
        LogStream("critical") << "Password signature is not signed by an authorized party for user: " << userName;
    } catch (...) {
        LogStream("critical") << "Password signature could not be verified for user: " << userName;
    }
    return false;
}
