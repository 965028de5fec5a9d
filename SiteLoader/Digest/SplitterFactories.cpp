/*
 * Builds chains of receivers that cut a container's lines into parts, and keeps each chain alive
 * until its release. MakeSplitter pushes a chain on a stack and returns the end that takes the
 * lines; ReleaseSplitter ignores its argument and pops the newest, so containers must be released
 * in reverse order of making. The objects sit behind unique_ptr, so references between them stay
 * valid when a vector grows.
 */
#include "SiteLoader/Digest/SplitterFactories.h"

#include "Sharewell/Base/Exceptions.h"

LineReceiver& DigestSplitterFactory::MakeSplitter(MessageReceiver& receiver, const ContentTypeReceiver& contentType) {
    makers_.push_back(std::make_unique<MessageMaker>(receiver));
    splitters_.push_back(std::make_unique<MultipartSplitter>(*makers_.back(), contentType.GetBoundary()));
    return *splitters_.back();
}

void DigestSplitterFactory::ReleaseSplitter(LineReceiver&) {
    // The splitter goes first because it was built over the maker.
    splitters_.pop_back();
    makers_.pop_back();
}

LineReceiver& RFC822SplitterFactory::MakeSplitter(MessageReceiver& receiver, const ContentTypeReceiver&) {
    makers_.push_back(std::make_unique<MessageMaker>(receiver));
    return *makers_.back();
}

void RFC822SplitterFactory::ReleaseSplitter(LineReceiver&) { makers_.pop_back(); }

// Members are built in the order the struct declares them, so digests and verifier exist before
// signatures refers to them.
CheckSignatureSplitterFactory::SignedContainer::SignedContainer(MessageReceiver& receiver,
                                                                const ContentTypeReceiver& contentType)
    : content(receiver),
      signatures(verifier, digests),
      signatureMaker(signatures),
      signatureSplitter(content, digests.Select(contentType.GetDigestFlags()), signatureMaker),
      splitter(signatureSplitter, contentType.GetBoundary()) {}

LineReceiver& CheckSignatureSplitterFactory::MakeSplitter(MessageReceiver& receiver,
                                                          const ContentTypeReceiver& contentType) {
    sets_.push_back(std::make_unique<SignedContainer>(receiver, contentType));
    return sets_.back()->splitter;
}

void CheckSignatureSplitterFactory::ReleaseSplitter(LineReceiver&) { sets_.pop_back(); }

std::size_t CheckSignatureSplitterFactory::GetSignaturePartCount() const {
    return sets_.empty() ? 0 : sets_.back()->signatures.GetSignaturePartCount();
}
