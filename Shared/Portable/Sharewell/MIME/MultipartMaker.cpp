/*
 * Cuts a multipart body into parts by running its lines through MultipartBoundaryMaker and
 * tracking, in Events, whether the input is before, inside or after the parts. Lines reach a
 * part's receiver only while place_ is Part; elsewhere they are dropped. Begin has to come first,
 * since it resets that state. MultipartSplitter sits on top and answers each request for a part
 * receiver with the same output.
 */
#include "Sharewell/MIME/MultipartMaker.h"

#include "Sharewell/Pipeline/NullReceivers.h"

MultipartReceiver::~MultipartReceiver() = default;
void MultipartReceiver::BeginMultipart(std::uint64_t) {}
LineReceiver& MultipartReceiver::GetPartReceiver(std::uint64_t) { return GetNullLineReceiver(); }
void MultipartReceiver::EndPart(std::uint64_t) {}
void MultipartReceiver::EndMultipart(std::uint64_t) {}

void MultipartMaker::Events::Begin(std::uint64_t offset) {
    place_ = Place::Preamble;
    part_ = nullptr;
    receiver->BeginMultipart(offset);
}

void MultipartMaker::Events::ReceiveText(ConstData text) {
    // part_ is set only while place_ is Part, so this test also guards the pointer.
    if (place_ == Place::Part) part_->ReceiveText(text);
}

void MultipartMaker::Events::EndOfLine(std::uint64_t startOffset, std::uint64_t endOffset) {
    if (place_ == Place::Part) part_->EndOfLine(startOffset, endOffset);
}

void MultipartMaker::Events::EndPart(std::uint64_t offset) {
    // The state is cleared before the calls out, so part_ is already null if one of them throws.
    // Boundary sets place_ back to Part afterwards when another part follows.
    LineReceiver* part = part_;
    part_ = nullptr;
    place_ = Place::Epilogue;
    part->End(offset);
    receiver->EndPart(offset);
}

// For "--b\r\nx\r\n--b\r\n" the second call is Boundary(6, 13): the first part ends at 6, before
// its line end, and the next one begins at 13.
void MultipartMaker::Events::Boundary(std::uint64_t startOffset, std::uint64_t endOffset) {
    switch (place_) {
        case Place::Epilogue: return;  // after the closing delimiter nothing starts a part
        case Place::Part: EndPart(startOffset); break;
        case Place::Preamble: break;
    }
    part_ = &receiver->GetPartReceiver(endOffset);
    place_ = Place::Part;
    part_->Begin(endOffset);
}

void MultipartMaker::Events::FinalBoundary(std::uint64_t startOffset, std::uint64_t) {
    if (place_ == Place::Part) EndPart(startOffset);
    place_ = Place::Epilogue;
}

void MultipartMaker::Events::End(std::uint64_t offset) {
    // boundaries_ flushes before it sends End, so a closing delimiter without a line end has
    // already ended the part. A part still open here had no closing delimiter.
    if (place_ == Place::Part) EndPart(offset);
    receiver->EndMultipart(offset);
}

namespace {

// The receiver of an unattached maker: the defaults drop every part.
MultipartReceiver& GetDroppingMultipartReceiver() {
    static MultipartReceiver receiver;
    return receiver;
}

}  // namespace

MultipartMaker::MultipartMaker() { Attach(ConstData(), GetDroppingMultipartReceiver()); }

MultipartMaker::MultipartMaker(ConstData boundary, MultipartReceiver& receiver) { Attach(boundary, receiver); }

void MultipartMaker::Attach(ConstData boundary, MultipartReceiver& receiver) {
    // The receiver is kept by pointer and must outlive its use here. boundaries_ in turn points at
    // the member events_, so a memberwise copy would still feed the first maker's events.
    events_.receiver = &receiver;
    boundaries_.Attach(boundary, events_);
}

void MultipartMaker::Begin(std::uint64_t offset) { boundaries_.Begin(offset); }
void MultipartMaker::ReceiveText(ConstData text) { boundaries_.ReceiveText(text); }
void MultipartMaker::EndOfLine(std::uint64_t startOffset, std::uint64_t endOffset) {
    boundaries_.EndOfLine(startOffset, endOffset);
}
void MultipartMaker::End(std::uint64_t offset) { boundaries_.End(offset); }

LineReceiver& MultipartSplitter::Parts::GetPartReceiver(std::uint64_t) { return *output; }

MultipartSplitter::MultipartSplitter() { Attach(GetNullLineReceiver(), ConstData()); }

MultipartSplitter::MultipartSplitter(LineReceiver& output, ConstData boundary) { Attach(output, boundary); }

void MultipartSplitter::Attach(LineReceiver& output, ConstData boundary) {
    parts_.output = &output;
    maker_.Attach(boundary, parts_);
}

void MultipartSplitter::Begin(std::uint64_t offset) { maker_.Begin(offset); }
void MultipartSplitter::ReceiveText(ConstData text) { maker_.ReceiveText(text); }
void MultipartSplitter::EndOfLine(std::uint64_t startOffset, std::uint64_t endOffset) {
    maker_.EndOfLine(startOffset, endOffset);
}
void MultipartSplitter::End(std::uint64_t offset) { maker_.End(offset); }
