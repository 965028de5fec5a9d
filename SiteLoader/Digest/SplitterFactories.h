#pragma once
// The splitter factories of digest files: multipart bodies (multipart/digest
// and multipart/related) cut at their boundary into part messages, a body
// that is itself one message (message/rfc822), and signed bodies
// (multipart/signed) whose first part is walked while its signature is
// checked.

#include <memory>
#include <vector>

#include "Sharewell/MIME/MessageMaker.h"
#include "Sharewell/MIME/MultipartMaker.h"
#include "Sharewell/MIME/SignatureSplitter.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/OpenSSL/SignaturePartReader.h"
#include "Sharewell/OpenSSL/SignedContentVerifier.h"
#include "SiteLoader/Digest/MessagePartMaker.h"

class DigestSplitterFactory : public MessageSplitterFactory {
public:
    // A MultipartSplitter on the container's boundary over a MessageMaker.
    LineReceiver& MakeSplitter(MessageReceiver& receiver, const ContentTypeReceiver& contentType) override;
    void ReleaseSplitter(LineReceiver& splitter) override;
    std::size_t GetOpenCount() const { return splitters_.size(); }

private:
    std::vector<std::unique_ptr<MessageMaker>> makers_;
    std::vector<std::unique_ptr<MultipartSplitter>> splitters_;
};

class RFC822SplitterFactory : public MessageSplitterFactory {
public:
    // A MessageMaker: the body is one message.
    LineReceiver& MakeSplitter(MessageReceiver& receiver, const ContentTypeReceiver& contentType) override;
    void ReleaseSplitter(LineReceiver& splitter) override;
    std::size_t GetOpenCount() const { return makers_.size(); }

private:
    std::vector<std::unique_ptr<MessageMaker>> makers_;
};

class CheckSignatureSplitterFactory : public MessageSplitterFactory {
public:
    // The first part goes to a MessageMaker over the receiver and, in
    // canonical form, to the digests the micalg parameter names; later parts
    // are read as signatures by a verifier without a policy of its own.
    LineReceiver& MakeSplitter(MessageReceiver& receiver, const ContentTypeReceiver& contentType) override;
    void ReleaseSplitter(LineReceiver& splitter) override;
    std::size_t GetOpenCount() const { return sets_.size(); }
    // The signature parts read by the innermost open container.
    std::size_t GetSignaturePartCount() const;

private:
    struct SignedContainer {
        SignedContainer(MessageReceiver& receiver, const ContentTypeReceiver& contentType);
        HashAlgorithmSet digests;
        SignedContentVerifier verifier;
        MessageMaker content;
        SignaturePartReader signatures;
        MessageMaker signatureMaker;
        SignatureSplitter signatureSplitter;
        MultipartSplitter splitter;
    };
    std::vector<std::unique_ptr<SignedContainer>> sets_;
};
