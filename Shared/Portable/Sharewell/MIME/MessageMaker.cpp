/*
 * Turns the line events of one entity into header-field events and then body events. part_ tells
 * whether lines still belong to the header, and lineState_ where HeaderText stands inside the
 * current line; both outlive a call, so a name or value may be cut at any byte. A field stays open
 * past its line end, because the next line's first character decides whether it goes on. Once
 * StartBody has run, line events pass to the body receiver unchanged.
 */
#include "Sharewell/MIME/MessageMaker.h"

#include "Sharewell/Base/TextCompare.h"

namespace {

constexpr bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

// The receiver of an unbound maker: every default drops what it gets.
MessageReceiver& GetDroppingMessageReceiver() {
    // One object serves every unbound maker; it holds no state, so they can share it.
    static MessageReceiver receiver;
    return receiver;
}

}  // namespace

MessageMaker::MessageMaker() : receiver_(&GetDroppingMessageReceiver()) {}

void MessageMaker::Begin(std::uint64_t offset) {
    part_ = Part::Header;
    lineState_ = LineState::AtStart;
    lineStart_ = offset;
    name_.clear();
    blanksInName_.clear();
    field_ = nullptr;
    valueStarted_ = false;
    joinPending_ = false;
    body_ = nullptr;
    receiver_->BeginMessage(offset);
}

// Does nothing when no field is open, so callers need not check. The value's End comes before
// EndOfField.
void MessageMaker::CloseField(std::uint64_t endOffset) {
    if (field_ == nullptr) return;
    DataReceiver* field = field_;
    field_ = nullptr;
    field->End();
    receiver_->EndOfField(endOffset);
}

void MessageMaker::StartBody(std::uint64_t offset) {
    part_ = Part::Body;
    body_ = &receiver_->GetBodyReceiver(offset);
    body_->Begin(offset);
}

void MessageMaker::StartHeaderLine(char first) {
    if (IsSpaceOrTab(first)) {
        // A continuation of the open field, or of a dropped line.
        if (field_ != nullptr) {
            // The joining blank is only owed at this point, since the line may hold nothing but
            // blanks: "A: x" followed by a line of one blank gives "x", not "x ".
            lineState_ = LineState::SkipBlanks;
            joinPending_ = true;
        } else {
            lineState_ = LineState::Drop;
        }
        return;
    }
    CloseField(lineStart_);
    name_.clear();
    blanksInName_.clear();
    lineState_ = LineState::Name;
}

void MessageMaker::HeaderText(ConstData text) {
    const char* cursor = text.begin;
    while (cursor != text.end) {
        switch (lineState_) {
            // Consumes no character; it picks the state that reads the same character on the next
            // turn.
            case LineState::AtStart: StartHeaderLine(*cursor); break;
            case LineState::Name: {
                const char c = *cursor++;
                if (c == ':') {
                    if (name_.empty()) {
                        lineState_ = LineState::Drop;
                    } else {
                        field_ = &receiver_->GetFieldReceiver(lineStart_, ConstData(name_));
                        field_->Begin();
                        valueStarted_ = false;
                        joinPending_ = false;
                        lineState_ = LineState::SkipBlanks;
                    }
                } else if (IsSpaceOrTab(c)) {
                    // Kept only if more name follows; bounded like the name.
                    if (name_.size() + blanksInName_.size() < kMaximumNameLength) blanksInName_ += c;
                } else if (name_.size() < kMaximumNameLength) {
                    // Blanks right before the colon never reach the name: "Subject :" gives
                    // "subject", while "a b:" gives "a b".
                    name_ += blanksInName_;
                    blanksInName_.clear();
                    if (name_.size() < kMaximumNameLength) name_ += AsciiLower(c);
                }
                break;
            }
            case LineState::SkipBlanks:
                while (cursor != text.end && IsSpaceOrTab(*cursor)) ++cursor;
                if (cursor != text.end) lineState_ = LineState::Value;
                break;
            case LineState::Value:
                if (joinPending_) {
                    joinPending_ = false;
                    // A value still empty gets no blank, so "Subject:" continued by " Hello" gives
                    // "Hello".
                    if (valueStarted_) field_->Receive(ConstData(" ", 1));
                }
                valueStarted_ = true;
                field_->Receive(ConstData(cursor, text.end));
                cursor = text.end;
                break;
            case LineState::Drop: cursor = text.end; break;
        }
    }
}

void MessageMaker::ReceiveText(ConstData text) {
    if (part_ == Part::Body) {
        body_->ReceiveText(text);
    } else {
        HeaderText(text);
    }
}

void MessageMaker::EndOfLine(std::uint64_t startOffset, std::uint64_t endOffset) {
    if (part_ == Part::Body) {
        body_->EndOfLine(startOffset, endOffset);
        return;
    }
    switch (lineState_) {
        case LineState::AtStart:
            // The empty line that ends the header.
            CloseField(startOffset);
            // The body starts after the empty line's own line end: in "A: 1\r\n\r\nx" the field
            // closes at 6 and the body starts at 8.
            StartBody(endOffset);
            return;
        case LineState::Name:
            // No colon on the line: it has no name and is dropped.
            lineState_ = LineState::AtStart;
            break;
        default: break;
    }
    lineState_ = LineState::AtStart;
    // Serves both as the next field's offset and as the end of a field that the next line closes.
    lineStart_ = endOffset;
}

void MessageMaker::End(std::uint64_t offset) {
    if (part_ == Part::Header) {
        CloseField(offset);
        StartBody(offset);
    }
    body_->End(offset);
    receiver_->EndMessage(offset);
    part_ = Part::Header;
    body_ = nullptr;
}
