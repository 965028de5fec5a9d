/*
 * Splits a header value into atoms, quoted strings and single specials with a state machine that
 * takes one byte at a time. The state, the comment depth and the unfinished token are members, so
 * a token or comment may run across several Receive calls between Begin and End.
 */
#include "Sharewell/MIME/StructuredField.h"

#include <cstring>

namespace {

constexpr bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The specials of RFC 2045 ("tspecials") but "(" and the double quote, which
// open a comment and a quoted string.
bool IsSpecial(char c) { return c != '\0' && std::strchr(")<>@,;:\\/[]?=", c) != nullptr; }

}  // namespace

StructuredFieldReceiver::~StructuredFieldReceiver() = default;
void StructuredFieldReceiver::BeginField() {}
void StructuredFieldReceiver::EndField() {}

void StructuredFieldMaker::Begin() {
    state_ = State::Between;
    commentDepth_ = 0;
    token_.clear();
    receiver_->BeginField();
}

void StructuredFieldMaker::Deliver(StructuredToken kind) {
    // The text handed over points into token_, which is cleared right after, so a receiver that
    // wants to keep it must copy it.
    receiver_->ReceiveToken(kind, ConstData(token_));
    token_.clear();
}

void StructuredFieldMaker::Receive(ConstData data) {
    for (const char* cursor = data.begin; cursor != data.end; ++cursor) {
        const char c = *cursor;
        switch (state_) {
            case State::Atom:
                if (!IsWhiteSpace(c) && !IsSpecial(c) && c != '(' && c != '"') {
                    token_ += c;
                    break;
                }
                // The byte that ends an atom has not been used yet, so it falls through to be
                // handled as the start of something new. In a=b the "=" first delivers the atom a,
                // then itself as a special.
                Deliver(StructuredToken::Atom);
                state_ = State::Between;
                [[fallthrough]];
            case State::Between:
                if (IsWhiteSpace(c)) {
                } else if (c == '(') {
                    state_ = State::Comment;
                    commentDepth_ = 1;
                } else if (c == '"') {
                    state_ = State::Quoted;
                } else if (IsSpecial(c)) {
                    token_.assign(1, c);
                    Deliver(StructuredToken::Special);
                } else {
                    token_.assign(1, c);
                    state_ = State::Atom;
                }
                break;
            case State::Quoted:
                if (c == '"') {
                    // An empty pair of quotes is delivered too, with empty text.
                    Deliver(StructuredToken::QuotedString);
                    state_ = State::Between;
                } else if (c == '\\') {
                    state_ = State::QuotedPair;
                } else {
                    token_ += c;
                }
                break;
            case State::QuotedPair:
                token_ += c;
                state_ = State::Quoted;
                break;
            case State::Comment:
                if (c == '(') {
                    ++commentDepth_;
                } else if (c == ')') {
                    // For (a(b)c) the depth runs 1, 2, 1, 0, and only the last parenthesis ends
                    // the comment.
                    if (--commentDepth_ == 0) state_ = State::Between;
                } else if (c == '\\') {
                    state_ = State::CommentPair;
                }
                break;
            case State::CommentPair: state_ = State::Comment; break;
        }
    }
}

void StructuredFieldMaker::End() {
    // No closing byte marks the end of an atom, so one that ends the value is delivered here. An
    // open comment is dropped.
    if (state_ == State::Atom) {
        Deliver(StructuredToken::Atom);
    } else if (state_ == State::Quoted || state_ == State::QuotedPair) {
        Deliver(StructuredToken::QuotedString);
    }
    state_ = State::Between;
    receiver_->EndField();
}
