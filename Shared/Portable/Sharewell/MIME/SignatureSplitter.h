#pragma once
// Splitting a multipart/signed body into the signed content and the signature.

#include <cstdint>

#include "Sharewell/Base/DataInterfaces.h"

// A LineReceiver for the parts of a multipart/signed body, as a
// MultipartSplitter delivers them (each part begun and ended). The first
// part's lines go to the content receiver and, in canonical form, to the
// digest receiver: each line's text and CR LF for each of its line ends,
// whatever the line end was; the digest's End comes when the first part
// ends. Because the line end before a boundary belongs to the boundary, the
// part's last line has none, so the digest sees exactly the bytes a detached
// signature covers. Every later part goes to the signature receiver.
class SignatureSplitter : public LineReceiver {
public:
    SignatureSplitter(LineReceiver& content, DataReceiver& digest, LineReceiver& signature)
        : content_(content), digest_(digest), signature_(signature) {}

    // Forgets the parts seen: the next part is the signed content again.
    void Reset() { partsBegun_ = 0; }

    void Begin(std::uint64_t offset) override;
    void ReceiveText(ConstData text) override;
    void EndOfLine(std::uint64_t startOffset, std::uint64_t endOffset) override;
    void End(std::uint64_t offset) override;

private:
    bool InContent() const { return partsBegun_ == 1; }

    LineReceiver& content_;
    DataReceiver& digest_;
    LineReceiver& signature_;
    unsigned partsBegun_ = 0;
};
