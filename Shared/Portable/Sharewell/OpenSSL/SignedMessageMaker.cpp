/*
 * Splits a message into signed content and signature parts while it streams through a chain of
 * receivers. Raw data is cut into lines by lines_, recorded by Front while the header lasts, and
 * parsed by outerMaker_, which asks Outer where fields and body go. Once the header is complete,
 * Outer either sends the body to the multipart splitter or replays the recorded header and passes
 * everything on.
 */
#include "Sharewell/OpenSSL/SignedMessageMaker.h"

#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/OpenSSL/PKCS7Signature.h"
#include "Sharewell/OpenSSL/SignedContentVerifier.h"
#include "Sharewell/Pipeline/Base64Decoder.h"
#include "Sharewell/Pipeline/NullReceivers.h"

// The members refer to one another, so their declaration order matters: digests_ must exist before
// signatureSplitter_ is built from the result of its Select call.
SignedMessageMaker::SignedMessageMaker(LineReceiver& content, SignedContentVerifier& verifier)
    : content_(content),
      verifier_(verifier),
      front_(*this),
      outer_(*this),
      passThrough_(content),
      signaturePart_(verifier, digests_),
      lines_(front_),
      outerMaker_(outer_),
      signatureMaker_(signaturePart_),
      signatureSplitter_(content, digests_.Select(HashAlgorithmAll), signatureMaker_) {}

void SignedMessageMaker::Begin() { lines_.Begin(); }
void SignedMessageMaker::Receive(ConstData data) { lines_.Receive(data); }
void SignedMessageMaker::End() { lines_.End(); }

// ---- Front ----

void SignedMessageMaker::Front::Begin(std::uint64_t offset) {
    owner_.header_.clear();
    owner_.beginOffset_ = offset;
    owner_.inHeader_ = true;
    owner_.signed_ = false;
    owner_.signaturePart_.ResetCount();
    owner_.contentType_.Reset();
    owner_.outerMaker_.Begin(offset);
}

void SignedMessageMaker::Front::ReceiveText(ConstData text) {
    if (owner_.inHeader_) {
        // Pieces of one line are joined into a single event; a new one starts only at the
        // beginning or after a line end.
        if (owner_.header_.empty() || owner_.header_.back().lineEnd) owner_.header_.emplace_back();
        owner_.header_.back().text.append(text.begin, text.size());
    }
    owner_.outerMaker_.ReceiveText(text);
}

void SignedMessageMaker::Front::EndOfLine(std::uint64_t startOffset, std::uint64_t endOffset) {
    if (owner_.inHeader_) {
        HeaderEvent event;
        event.lineEnd = true;
        event.start = startOffset;
        event.end = endOffset;
        // The line end is recorded before it is forwarded, because forwarding it may complete the
        // header and make GetBodyReceiver replay or drop the events.
        owner_.header_.push_back(std::move(event));
    }
    owner_.outerMaker_.EndOfLine(startOffset, endOffset);
}

void SignedMessageMaker::Front::End(std::uint64_t offset) { owner_.outerMaker_.End(offset); }

// ---- Outer ----

DataReceiver& SignedMessageMaker::Outer::GetFieldReceiver(std::uint64_t, ConstData name) {
    if (name.view() == "content-type") return owner_.contentType_;
    return GetNullDataReceiver();
}

LineReceiver& SignedMessageMaker::Outer::GetBodyReceiver(std::uint64_t) {
    owner_.inHeader_ = false;
    const bool isSigned =
        owner_.contentType_.GetContentType() == ContentTypeMultipartSigned && owner_.contentType_.HasBoundary();
    if (!isSigned) {
        // Not signed: the whole message is the content.
        owner_.content_.Begin(owner_.beginOffset_);
        // PassThrough does not forward Begin, so content_ was begun above with the message's own
        // offset; the header events then follow in their original order, ahead of the body.
        for (const HeaderEvent& event : owner_.header_) {
            if (event.lineEnd) {
                owner_.content_.EndOfLine(event.start, event.end);
            } else if (!event.text.empty()) {
                owner_.content_.ReceiveText(event.text);
            }
        }
        owner_.header_.clear();
        return owner_.passThrough_;
    }
    owner_.header_.clear();
    owner_.signed_ = true;
    const unsigned micalg = owner_.contentType_.GetDigestFlags();
    // A micalg that names only MD5 selects MD5, SHA-1 and SHA-256; one that yields no flags
    // selects every digest.
    const unsigned selected = micalg != 0 ? (micalg | HashAlgorithmSHA1 | HashAlgorithmSHA256) : HashAlgorithmAll;
    owner_.digests_.Select(selected);
    owner_.signatureSplitter_.Reset();
    owner_.splitter_.Attach(owner_.signatureSplitter_, owner_.contentType_.GetBoundary());
    return owner_.splitter_;
}
