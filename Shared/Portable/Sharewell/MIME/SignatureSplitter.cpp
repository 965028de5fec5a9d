/*
 * Routes line events by counting Begin calls: the first part goes to both the content and the
 * digest receiver, later parts go to the signature receiver, and other events before the first
 * Begin are dropped.
 */
#include "Sharewell/MIME/SignatureSplitter.h"

void SignatureSplitter::Begin(std::uint64_t offset) {
    // The count stops at 2, which stands for every later part, so it can't wrap round to the
    // content state.
    if (partsBegun_ < 2) ++partsBegun_;
    if (InContent()) {
        content_.Begin(offset);
        digest_.Begin();
    } else {
        signature_.Begin(offset);
    }
}

void SignatureSplitter::ReceiveText(ConstData text) {
    if (partsBegun_ == 0) return;
    if (InContent()) {
        content_.ReceiveText(text);
        digest_.Receive(text);
    } else {
        signature_.ReceiveText(text);
    }
}

void SignatureSplitter::EndOfLine(std::uint64_t startOffset, std::uint64_t endOffset) {
    if (partsBegun_ == 0) return;
    if (InContent()) {
        content_.EndOfLine(startOffset, endOffset);
        digest_.Receive(ConstData("\r\n", 2));
    } else {
        signature_.EndOfLine(startOffset, endOffset);
    }
}

void SignatureSplitter::End(std::uint64_t offset) {
    if (partsBegun_ == 0) return;
    if (InContent()) {
        content_.End(offset);
        digest_.End();
    } else {
        signature_.End(offset);
    }
}
