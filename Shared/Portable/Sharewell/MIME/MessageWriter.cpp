/*
 * Turns message events back into header and body lines on one target. A field's name and separator
 * go to the target directly, while its value passes through valueLines_ and headerLines_, which
 * fold inner line breaks; body lines pass through body_ unchanged. Attach gives the same target to
 * all of them, since the output is one sequence of lines.
 */
#include "Sharewell/MIME/MessageWriter.h"

#include "Sharewell/Pipeline/NullReceivers.h"

// Drops line ends still held from the previous value, so they cannot put a tab line in front of
// the next one.
void HeaderLineWriter::Begin(std::uint64_t) { pendingLineEnds_ = 0; }

void HeaderLineWriter::ReceiveText(ConstData text) {
    // Line ends are written only once text follows them, so a value that
    // ends with a line break does not leave an empty continuation line.
    for (; pendingLineEnds_ > 0; --pendingLineEnds_) {
        // Each held line end goes out with the latest offsets, as only those are kept. "a", two
        // line ends and "b" become "a", a line holding just a tab, and a tab followed by "b".
        target_->EndOfLine(lastStart_, lastEnd_);
        target_->ReceiveText(ConstData("\t", 1));
    }
    target_->ReceiveText(text);
}

void HeaderLineWriter::EndOfLine(std::uint64_t startOffset, std::uint64_t endOffset) {
    ++pendingLineEnds_;
    lastStart_ = startOffset;
    lastEnd_ = endOffset;
}

void MessageBodyWriter::ReceiveText(ConstData text) { target_->ReceiveText(text); }

void MessageBodyWriter::EndOfLine(std::uint64_t startOffset, std::uint64_t endOffset) {
    target_->EndOfLine(startOffset, endOffset);
}

MessageWriter::MessageWriter() : MessageWriter(GetNullLineReceiver()) {}

MessageWriter::MessageWriter(LineReceiver& target) : valueLines_(headerLines_) { Attach(target); }

void MessageWriter::Attach(LineReceiver& target) {
    target_ = &target;
    headerLines_.SetTarget(target);
    body_.SetTarget(target);
}

void MessageWriter::BeginMessage(std::uint64_t offset) { target_->Begin(offset); }

DataReceiver& MessageWriter::GetFieldReceiver(std::uint64_t, ConstData name) {
    target_->ReceiveText(name);
    target_->ReceiveText(ConstData(": ", 2));
    return valueLines_;
}

void MessageWriter::EndOfField(std::uint64_t offset) { target_->EndOfLine(offset, offset); }

LineReceiver& MessageWriter::GetBodyReceiver(std::uint64_t offset) {
    target_->EndOfLine(offset, offset);
    return body_;
}

void MessageWriter::EndMessage(std::uint64_t offset) { target_->End(offset); }
