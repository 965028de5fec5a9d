#include "Sharewell/MIME/MultipartBoundary.h"

MultipartBoundaryReceiver::~MultipartBoundaryReceiver() = default;
void MultipartBoundaryReceiver::Begin(std::uint64_t) {}
void MultipartBoundaryReceiver::ReceiveText(ConstData) {}
void MultipartBoundaryReceiver::EndOfLine(std::uint64_t, std::uint64_t) {}
void MultipartBoundaryReceiver::Boundary(std::uint64_t, std::uint64_t) {}
void MultipartBoundaryReceiver::FinalBoundary(std::uint64_t, std::uint64_t) {}
void MultipartBoundaryReceiver::End(std::uint64_t) {}

void MultipartBoundaryMaker::Attach(ConstData boundary, MultipartBoundaryReceiver& receiver) {
    SetBoundary(boundary);
    receiver_ = &receiver;
}

void MultipartBoundaryMaker::SetBoundary(ConstData boundary) {
    closing_ = "--";
    closing_.append(boundary.begin, boundary.size());
    delimiterLength_ = closing_.size();
    closing_ += "--";
}

void MultipartBoundaryMaker::Reset(std::uint64_t offset) {
    lineStart_ = offset;
    matched_ = 0;
    matching_ = true;
    lineEndHeld_ = false;
}

void MultipartBoundaryMaker::FlushHeldLineEnd() {
    if (!lineEndHeld_) return;
    lineEndHeld_ = false;
    receiver_->EndOfLine(heldStart_, heldEnd_);
}

// The line is not a boundary after all: what was held back for it goes out.
void MultipartBoundaryMaker::GiveUpMatch() {
    matching_ = false;
    FlushHeldLineEnd();
    if (matched_ > 0) receiver_->ReceiveText(ConstData(closing_.data(), matched_));
    matched_ = 0;
}

void MultipartBoundaryMaker::Flush() {
    if (matching_ && (matched_ == delimiterLength_ || matched_ == closing_.size())) {
        // Whatever follows starts with a line end, so this line is a boundary.
        const std::uint64_t lineEnd = lineStart_ + matched_;
        EndOfLine(lineEnd, lineEnd);
        return;
    }
    if (matching_ && matched_ > 0) GiveUpMatch();
    FlushHeldLineEnd();
}

void MultipartBoundaryMaker::Begin(std::uint64_t offset) {
    Reset(offset);
    receiver_->Begin(offset);
}

void MultipartBoundaryMaker::ReceiveText(ConstData text) {
    if (text.empty()) return;
    if (matching_) {
        const char* cursor = text.begin;
        while (cursor != text.end && matched_ < closing_.size() && *cursor == closing_[matched_]) {
            ++cursor;
            ++matched_;
        }
        if (cursor == text.end) return;
        // This byte breaks the match (or the line runs past the closing
        // delimiter): send the matched start, then the rest of this text.
        GiveUpMatch();
        text.begin = cursor;
    }
    receiver_->ReceiveText(text);
}

void MultipartBoundaryMaker::EndOfLine(std::uint64_t startOffset, std::uint64_t endOffset) {
    if (matching_ && (matched_ == delimiterLength_ || matched_ == closing_.size())) {
        // The held line end (if any) is the start of the boundary.
        const std::uint64_t boundaryStart = lineEndHeld_ ? heldStart_ : lineStart_;
        lineEndHeld_ = false;
        if (matched_ == delimiterLength_) {
            receiver_->Boundary(boundaryStart, endOffset);
        } else {
            receiver_->FinalBoundary(boundaryStart, endOffset);
        }
    } else {
        if (matching_) GiveUpMatch();
        lineEndHeld_ = true;
        heldStart_ = startOffset;
        heldEnd_ = endOffset;
    }
    lineStart_ = endOffset;
    matched_ = 0;
    matching_ = true;
}

void MultipartBoundaryMaker::End(std::uint64_t offset) {
    Flush();
    receiver_->End(offset);
}
