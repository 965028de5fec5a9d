#pragma once
// Reading an S/MIME signed message: the signed content goes on as lines, the
// signatures are checked against it.

#include <cstdint>
#include <string>
#include <vector>

#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/MIME/ContentTypeReceiver.h"
#include "Sharewell/MIME/MessageMaker.h"
#include "Sharewell/MIME/MultipartMaker.h"
#include "Sharewell/MIME/SignatureSplitter.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/OpenSSL/SignaturePartReader.h"
#include "Sharewell/Pipeline/LineMaker.h"

class SignedContentVerifier;

// A DataReceiver for a whole message. A multipart/signed message (RFC 1847,
// as S/MIME writes a detached signature) passes its first part to the
// content receiver, line by line, while the digests its micalg parameter
// names (and SHA-1 and SHA-256 always; every supported digest without
// micalg) run over the part's canonical form (CR LF line ends). Each later
// part whose type is application/pkcs7-signature or
// application/x-pkcs7-signature has its base64 body decoded and read as
// PKCS#7 signed data, which the verifier checks against those digests; a
// part that does not parse adds no signature.
//
// Any other message is not signed: it passes whole (header lines included)
// to the content receiver, and the verifier gets no signature. Offsets are
// those of the whole message.
class SignedMessageMaker : public DataReceiver {
public:
    SignedMessageMaker(LineReceiver& content, SignedContentVerifier& verifier);
    SignedMessageMaker(const SignedMessageMaker&) = delete;
    SignedMessageMaker& operator=(const SignedMessageMaker&) = delete;

    void Begin() override;
    void Receive(ConstData data) override;
    void End() override;

    // The same reader for text already cut into lines.
    LineReceiver& GetLineReceiver() { return front_; }

    // True once the header showed a multipart/signed message.
    bool IsSigned() const { return signed_; }
    // The number of signature parts read.
    std::size_t GetSignaturePartCount() const { return signaturePart_.GetSignaturePartCount(); }

private:
    // Records the header's lines (to pass them on when the message is not
    // signed) and feeds the message reader.
    class Front : public LineReceiver {
    public:
        explicit Front(SignedMessageMaker& owner) : owner_(owner) {}
        void Begin(std::uint64_t offset) override;
        void ReceiveText(ConstData text) override;
        void EndOfLine(std::uint64_t startOffset, std::uint64_t endOffset) override;
        void End(std::uint64_t offset) override;

    private:
        SignedMessageMaker& owner_;
    };

    // The outer message's header and the choice of its body's reader.
    class Outer : public MessageReceiver {
    public:
        explicit Outer(SignedMessageMaker& owner) : owner_(owner) {}
        DataReceiver& GetFieldReceiver(std::uint64_t offset, ConstData name) override;
        LineReceiver& GetBodyReceiver(std::uint64_t offset) override;

    private:
        SignedMessageMaker& owner_;
    };

    // The body of a message that is not signed.
    class PassThrough : public LineReceiver {
    public:
        explicit PassThrough(LineReceiver& content) : content_(content) {}
        void ReceiveText(ConstData text) override { content_.ReceiveText(text); }
        void EndOfLine(std::uint64_t startOffset, std::uint64_t endOffset) override {
            content_.EndOfLine(startOffset, endOffset);
        }
        void End(std::uint64_t offset) override { content_.End(offset); }

    private:
        LineReceiver& content_;
    };

    struct HeaderEvent {
        bool lineEnd = false;
        std::string text;
        std::uint64_t start = 0;
        std::uint64_t end = 0;
    };

    LineReceiver& content_;
    SignedContentVerifier& verifier_;
    HashAlgorithmSet digests_;
    Front front_;
    Outer outer_;
    PassThrough passThrough_;
    SignaturePartReader signaturePart_;
    LineMaker lines_;
    MessageMaker outerMaker_;
    ContentTypeReceiver contentType_;
    MultipartSplitter splitter_;
    MessageMaker signatureMaker_;
    SignatureSplitter signatureSplitter_;
    std::vector<HeaderEvent> header_;
    std::uint64_t beginOffset_ = 0;
    bool inHeader_ = true;
    bool signed_ = false;
};
