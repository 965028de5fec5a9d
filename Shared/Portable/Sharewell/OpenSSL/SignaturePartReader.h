#pragma once
// Reads the signature parts of a multipart/signed body (the parts after the
// signed content, as a SignatureSplitter hands them to a MessageMaker): each
// part of type application/pkcs7-signature (or x-pkcs7-signature) has its
// base64 body decoded and read as PKCS#7 signed data, which the verifier
// checks against the digests of the signed content; a part that does not
// parse adds no signature, and neither does one whose body passes
// kSignatureTextLimit (a detached signature with its certificates takes a
// few KiB), so that a huge part costs no memory.

#include <cstddef>
#include <string>

#include "Sharewell/MIME/ContentTypeReceiver.h"
#include "Sharewell/MIME/MessageReceiver.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/OpenSSL/SignedContentVerifier.h"

class SignaturePartReader : public MessageReceiver {
public:
    static constexpr std::size_t kSignatureTextLimit = 1 << 20;

    SignaturePartReader(SignedContentVerifier& verifier, const HashAlgorithmSet& contentDigests)
        : verifier_(verifier), digests_(contentDigests) {}

    void BeginMessage(std::uint64_t offset) override;
    DataReceiver& GetFieldReceiver(std::uint64_t offset, ConstData name) override;
    LineReceiver& GetBodyReceiver(std::uint64_t offset) override;
    void EndMessage(std::uint64_t offset) override;

    // Starts the count of signature parts again.
    void ResetCount() { signatureParts_ = 0; }
    // The number of signature parts read.
    std::size_t GetSignaturePartCount() const { return signatureParts_; }

private:
    class BodyText : public LineReceiver {
    public:
        std::string text;
        bool tooLong = false;
        void Clear() {
            text.clear();
            tooLong = false;
        }
        void ReceiveText(ConstData piece) override {
            if (tooLong) return;
            if (text.size() + piece.size() > kSignatureTextLimit) {
                tooLong = true;
                text = std::string();
                return;
            }
            text.append(piece.begin, piece.size());
        }
        void EndOfLine(std::uint64_t, std::uint64_t) override {}
    };

    SignedContentVerifier& verifier_;
    const HashAlgorithmSet& digests_;
    ContentTypeReceiver contentType_;
    BodyText body_;
    std::size_t signatureParts_ = 0;
};
