#include "Sharewell/Pipeline/LineMaker.h"

void LineMaker::Begin() {
    offset_ = 0;
    crPending_ = false;
    lineHasText_ = false;
    receiver_->Begin(0);
}

void LineMaker::EndLine(std::uint64_t start, std::uint64_t end) {
    lineHasText_ = false;
    receiver_->EndOfLine(start, end);
}

void LineMaker::Receive(ConstData data) {
    const char* const first = data.begin;
    const char* cursor = data.begin;
    const auto offsetOf = [this, first](const char* position) {
        return offset_ + static_cast<std::uint64_t>(position - first);
    };

    if (crPending_ && cursor != data.end) {
        // The CR ended the previous chunk; an LF here belongs to its line end.
        crPending_ = false;
        const std::uint64_t crOffset = offset_ - 1;
        if (*cursor == '\n') {
            ++cursor;
            EndLine(crOffset, crOffset + 2);
        } else {
            EndLine(crOffset, crOffset + 1);
        }
    }

    const char* textStart = cursor;
    while (cursor != data.end) {
        const char c = *cursor;
        if (c != '\r' && c != '\n') {
            ++cursor;
            continue;
        }
        if (cursor != textStart) {
            receiver_->ReceiveText(ConstData(textStart, cursor));
        }
        const std::uint64_t start = offsetOf(cursor);
        if (c == '\n') {
            ++cursor;
            EndLine(start, start + 1);
        } else if (cursor + 1 == data.end) {
            // A CR at the end of the chunk: whether an LF follows is not known yet.
            ++cursor;
            crPending_ = true;
        } else if (cursor[1] == '\n') {
            cursor += 2;
            EndLine(start, start + 2);
        } else {
            ++cursor;
            EndLine(start, start + 1);
        }
        textStart = cursor;
    }
    if (cursor != textStart) {
        receiver_->ReceiveText(ConstData(textStart, cursor));
        lineHasText_ = true;
    }
    offset_ += data.size();
}

void LineMaker::End() {
    if (crPending_) {
        crPending_ = false;
        EndLine(offset_ - 1, offset_);
    } else if (lineHasText_) {
        EndLine(offset_, offset_);
    }
    receiver_->End(offset_);
}

void LineFlattener::Attach(ConstData separator, DataReceiver& receiver) {
    separator_.assign(separator.begin, separator.size());
    receiver_ = &receiver;
}

void LineFlattener::Begin(std::uint64_t) { receiver_->Begin(); }

void LineFlattener::ReceiveText(ConstData text) { receiver_->Receive(text); }

void LineFlattener::EndOfLine(std::uint64_t, std::uint64_t) { receiver_->Receive(separator_); }

void LineFlattener::End(std::uint64_t) { receiver_->End(); }
