#include "Sharewell/Pipeline/Lexer.h"

NumeralLexemeAcceptor::~NumeralLexemeAcceptor() = default;
CharacterLexemeAcceptor::~CharacterLexemeAcceptor() = default;
TextLexemeAcceptor::~TextLexemeAcceptor() = default;
EndLexemeAcceptor::~EndLexemeAcceptor() = default;
Lexeme::~Lexeme() = default;

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Moves data.begin past the leading members of a set; true when it stopped
// at a byte outside the set.
bool SkipMembers(const CharacterSet& members, ConstData& data) {
    while (data.begin != data.end && members.Contains(*data.begin)) ++data.begin;
    return data.begin != data.end;
}

}  // namespace

bool CharacterLexeme::Start(ConstData& data) {
    character_ = *data.begin++;
    return true;
}

bool CharacterLexeme::Continue(ConstData&) { return true; }

void CharacterLexeme::Finish() { acceptor_.AcceptCharacter(character_); }

void NumeralLexeme::AddDigit(int digit) {
    if (tooLarge_) return;
    constexpr std::uint64_t kMax = UINT64_MAX;
    const auto d = static_cast<std::uint64_t>(digit);
    if (value_ > (kMax - d) / 10) {
        tooLarge_ = true;
    } else {
        value_ = value_ * 10 + d;
    }
}

bool NumeralLexeme::Start(ConstData& data) {
    value_ = 0;
    tooLarge_ = false;
    const char first = *data.begin++;
    if (IsDigit(first)) AddDigit(first - '0');
    return Continue(data);
}

bool NumeralLexeme::Continue(ConstData& data) {
    while (data.begin != data.end && IsDigit(*data.begin)) AddDigit(*data.begin++ - '0');
    return data.begin != data.end;
}

void NumeralLexeme::Finish() {
    if (tooLarge_) {
        acceptor_.AcceptTooLargeNumeral();
    } else {
        acceptor_.AcceptNumeral(value_);
    }
}

bool IgnoredTextLexeme::Start(ConstData& data) {
    ++data.begin;
    return SkipMembers(members_, data);
}

bool IgnoredTextLexeme::Continue(ConstData& data) { return SkipMembers(members_, data); }

bool TextLexeme::Start(ConstData& data) {
    const char* const first = data.begin++;
    const bool complete = SkipMembers(members_, data);
    acceptor_.AcceptText(ConstData(first, data.begin));
    return complete;
}

bool TextLexeme::Continue(ConstData& data) {
    const char* const first = data.begin;
    const bool complete = SkipMembers(members_, data);
    if (data.begin != first) acceptor_.AcceptText(ConstData(first, data.begin));
    return complete;
}

void TextLexeme::Finish() { acceptor_.EndText(); }

void Lexer::Begin() {
    current_ = nullptr;
    if (endAcceptor_) endAcceptor_->AcceptStart();
}

void Lexer::Receive(ConstData data) {
    while (data.begin != data.end) {
        bool complete;
        if (current_) {
            complete = current_->Continue(data);
        } else {
            current_ = ChooseLexeme(static_cast<unsigned char>(*data.begin));
            if (!current_) {
                ++data.begin;
                continue;
            }
            complete = current_->Start(data);
        }
        if (complete) {
            Lexeme* finished = current_;
            current_ = nullptr;
            finished->Finish();
        }
    }
}

void Lexer::End() {
    if (current_) {
        Lexeme* finished = current_;
        current_ = nullptr;
        finished->Finish();
    }
    if (endAcceptor_) endAcceptor_->AcceptEnd();
}
