/*
 * Reads a Content-Type value with a state machine driven by tokens. Value bytes go to the member
 * maker, which calls back into this object with the tokens; an outside maker can deliver tokens
 * directly instead. Type, subtype and parameters are collected as tokens come, but the code is
 * looked up only when the field ends, so results are complete only then.
 */
#include "Sharewell/MIME/ContentTypeReceiver.h"

#include <array>
#include <string_view>

#include "Sharewell/Base/TextCompare.h"

namespace {

struct MicalgName {
    std::string_view name;
    unsigned flag;
};

constexpr std::array<MicalgName, 6> kMicalgNames{{
    {"md5", DigestFlagMD5},
    {"sha1", DigestFlagSHA1},
    {"sha-1", DigestFlagSHA1},
    {"sha-256", DigestFlagSHA256},
    {"sha-384", DigestFlagSHA384},
    {"sha-512", DigestFlagSHA512},
}};

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Only the view shrinks; the bytes stay. The emptiness test must precede each read, above all that
// of end[-1].
ConstData TrimBlanks(ConstData text) {
    while (!text.empty() && IsBlank(*text.begin)) ++text.begin;
    while (!text.empty() && IsBlank(text.end[-1])) --text.end;
    return text;
}

bool IsSpecial(StructuredToken kind, ConstData text, char c) {
    return kind == StructuredToken::Special && text.size() == 1 && *text.begin == c;
}

bool IsWord(StructuredToken kind) { return kind == StructuredToken::Atom || kind == StructuredToken::QuotedString; }

}  // namespace

// Splits at commas and combines the flags of all known names, so "sha1, MD5" gives 2 | 1 = 3.
// Empty items and repeated names do no harm.
unsigned ParseMicalgFlags(ConstData micalg) {
    unsigned flags = 0;
    const char* start = micalg.begin;
    while (start != micalg.end) {
        const char* stop = start;
        while (stop != micalg.end && *stop != ',') ++stop;
        const ConstData name = TrimBlanks(ConstData(start, stop));
        for (const MicalgName& entry : kMicalgNames) {
            if (EqualsIgnoringCase(ConstData(entry.name), name)) flags |= entry.flag;
        }
        // The comma is stepped over only if there is one; otherwise start would pass the end and
        // the loop would not stop.
        start = stop == micalg.end ? stop : stop + 1;
    }
    return flags;
}

ContentTypeReceiver::ContentTypeReceiver(ContentTypeCode defaultCode)
    : maker_(*this), defaultCode_(defaultCode), code_(defaultCode) {}

// Clears the parameters too, so pointers and views obtained from them must not be used afterwards.
void ContentTypeReceiver::Reset(ContentTypeCode defaultCode) {
    defaultCode_ = defaultCode;
    code_ = defaultCode;
    parsed_ = false;
    parameters_.clear();
}

void ContentTypeReceiver::Begin() { maker_.Begin(); }
void ContentTypeReceiver::Receive(ConstData data) { maker_.Receive(data); }
void ContentTypeReceiver::End() { maker_.End(); }

// Returns to the default code first, so that a value that fails to parse does not show the
// previous value's result.
void ContentTypeReceiver::BeginField() {
    code_ = defaultCode_;
    parsed_ = false;
    parameters_.clear();
    type_.clear();
    subtype_.clear();
    state_ = State::Type;
}

void ContentTypeReceiver::AddParameter() {
    if (FindParameter(ConstData(name_)) == nullptr) parameters_.emplace_back(name_, value_);
}

// Takes one token per call and moves the state on. Errors before the subtype is complete lead to
// Bad, which nothing leaves until the next field; later errors lead to Skip, which loses only the
// current parameter.
void ContentTypeReceiver::ReceiveToken(StructuredToken kind, ConstData text) {
    const bool semicolon = IsSpecial(kind, text, ';');
    switch (state_) {
        case State::Type:
            if (kind != StructuredToken::Atom) {
                state_ = State::Bad;
                return;
            }
            type_ = text.ToString();
            state_ = State::Slash;
            return;
        case State::Slash: state_ = IsSpecial(kind, text, '/') ? State::Subtype : State::Bad; return;
        case State::Subtype:
            if (kind != StructuredToken::Atom) {
                state_ = State::Bad;
                return;
            }
            subtype_ = text.ToString();
            state_ = State::AfterSubtype;
            return;
        // Tokens between the subtype and the first semicolon are ignored.
        case State::AfterSubtype:
        case State::Skip:
            if (semicolon) state_ = State::Name;
            return;
        case State::Name:
            if (semicolon) return;  // an empty parameter
            if (kind != StructuredToken::Atom) {
                state_ = State::Skip;
                return;
            }
            name_.clear();
            for (const char c : text.view()) name_ += AsciiLower(c);
            state_ = State::Equals;
            return;
        case State::Equals:
            // A name followed directly by a semicolon is dropped, and the semicolon already opens
            // the next parameter.
            state_ = IsSpecial(kind, text, '=') ? State::Value : semicolon ? State::Name : State::Skip;
            return;
        case State::Value:
            // A quoted string counts as a word even when empty, so name="" is kept with an empty
            // value, while name= without a word is dropped.
            if (!IsWord(kind)) {
                state_ = semicolon ? State::Name : State::Skip;
                return;
            }
            value_ = text.ToString();
            state_ = State::AfterValue;
            return;
        case State::AfterValue:
            // An unquoted list ("sha1,md5") stays one value.
            if (IsSpecial(kind, text, ',')) {
                state_ = State::MoreValue;
                return;
            }
            // The value is complete once another token follows. In "a=b c; d=e" the parameter a is
            // stored as "b" and the stray c is skipped.
            AddParameter();
            state_ = semicolon ? State::Name : State::Skip;
            return;
        // Blanks around the comma are lost: "sha1 , md5" becomes "sha1,md5". A comma with no word
        // after it is left out of the value.
        case State::MoreValue:
            if (IsWord(kind)) {
                value_ += ',';
                value_.append(text.begin, text.size());
                state_ = State::AfterValue;
                return;
            }
            AddParameter();
            state_ = semicolon ? State::Name : State::Skip;
            return;
        case State::Bad: return;
    }
}

void ContentTypeReceiver::EndField() {
    // The last parameter usually has no semicolon after it, so it is stored here.
    if (state_ == State::AfterValue || state_ == State::MoreValue) AddParameter();
    // These states mean that the type or subtype is missing or malformed, as with "text" alone;
    // code_ still holds the default.
    if (state_ == State::Type || state_ == State::Slash || state_ == State::Subtype || state_ == State::Bad) {
        parameters_.clear();
        return;
    }
    code_ = LookUpContentType(ConstData(type_), ConstData(subtype_));
    parsed_ = true;
}

// The result points into parameters_ and is valid only until the next value or Reset.
const std::string* ContentTypeReceiver::FindParameter(ConstData name) const {
    for (const auto& [parameterName, value] : parameters_) {
        if (EqualsIgnoringCase(ConstData(parameterName), name)) return &value;
    }
    return nullptr;
}

ConstData ContentTypeReceiver::ParameterOrEmpty(ConstData name) const {
    const std::string* value = FindParameter(name);
    return value != nullptr ? ConstData(*value) : ConstData();
}

ConstData ContentTypeReceiver::GetCharset() const {
    const std::string* value = FindParameter("charset");
    return value != nullptr ? ConstData(*value) : ConstData("iso-8859-1");
}
