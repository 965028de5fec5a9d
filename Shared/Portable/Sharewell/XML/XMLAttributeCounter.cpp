/*
 * Walks a document's raw bytes through a small state machine and refuses it once a start tag holds
 * too many "=" signs outside quotes. Input may come in pieces of any size: the first four bytes
 * are held back until they settle the encoding, then they and everything after go into Step, byte
 * by byte or as joined UTF-16 units. A document read byte by byte that opens with an XML
 * declaration has its declared encoding checked on the way. The refusal reason doubles as the stop
 * flag: once it is set, the scanning loops end and later calls return false.
 */
#include "Sharewell/XML/XMLAttributeCounter.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <utility>

namespace {

// The XML declaration is read this far at most; a real one is far shorter.
constexpr std::size_t kMaximumDeclaration = 512;

bool StartsWithBytes(const std::string& text, std::string_view prefix) {
    return std::string_view(text).starts_with(prefix);
}

// The value of the declaration's encoding pseudo-attribute, upper-cased;
// empty when it names none.
std::string DeclaredEncodingName(std::string_view declaration) {
    const std::size_t key = declaration.find("encoding");
    if (key == std::string_view::npos) return {};
    // Either quote character may open the value, and the one found must also close it:
    // encoding='utf-7' gives UTF-7.
    std::size_t at = declaration.find_first_of("\"'", key);
    if (at == std::string_view::npos) return {};
    const std::size_t close = declaration.find(declaration[at], at + 1);
    if (close == std::string_view::npos) return {};
    std::string name(declaration.substr(at + 1, close - at - 1));
    // The unsigned char parameter matters: toupper is undefined for the negative values a plain
    // char of 0x80 and above can have.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    return name;
}

}  // namespace

bool XMLAttributeCounter::Scan(ConstData bytes) {
    const char* p = bytes.begin;
    if (encoding_ == Encoding::Unknown) {
        while (p != bytes.end && head_.size() < 4) head_.push_back(*p++);
        // Fewer than four bytes so far: they stay in head_ for the next call, and nothing has been
        // counted yet.
        if (head_.size() < 4) return true;
        DecideEncoding();
        if (HasRefused()) return false;
        // The held bytes go through Scan again from a local copy. encoding_ is set by now, so the
        // inner call goes straight to the loops below and cannot recurse further. Its result can
        // be dropped because those loops test HasRefused themselves.
        const std::string head = std::move(head_);
        head_.clear();
        Scan(ConstData(head));
    }
    if (encoding_ == Encoding::Bytes) {
        for (; p != bytes.end && !HasRefused(); ++p) {
            // Counted before Step, so that a refusal reports the line of the byte in hand.
            if (*p == '\n') ++line_;
            if (readingDeclaration_) {
                declaration_.push_back(*p);
                if (declaration_.ends_with("?>") || declaration_.size() > kMaximumDeclaration) CheckDeclaredEncoding();
            }
            Step(*p);
        }
    } else {
        ScanUnits(p, bytes.end);
    }
    return !HasRefused();
}

void XMLAttributeCounter::DecideEncoding() {
    const std::string& h = head_;
    // The patterns with zero bytes need an explicit length, or the literal would end at its first
    // zero. Both UTF-16 tests must come before the search for a zero byte below, which "<\0?\0"
    // would also satisfy.
    if (StartsWithBytes(h, "\xff\xfe") || StartsWithBytes(h, std::string_view("<\0?\0", 4))) {
        encoding_ = Encoding::UTF16LittleEndian;
    } else if (StartsWithBytes(h, "\xfe\xff") || StartsWithBytes(h, std::string_view("\0<\0?", 4))) {
        encoding_ = Encoding::UTF16BigEndian;
    } else if (h.find('\0') != std::string::npos || StartsWithBytes(h, "\x4c\x6f\xa7\x94")) {
        encoding_ = Encoding::Bytes;
        Refuse("Documents in UCS-4 or EBCDIC are not read");
    } else {
        encoding_ = Encoding::Bytes;
        readingDeclaration_ = StartsWithBytes(h, "<?xm");
    }
}

void XMLAttributeCounter::CheckDeclaredEncoding() {
    // Cleared first, so the check runs once for a document, whether "?>" or the length bound
    // brought it here.
    readingDeclaration_ = false;
    const std::string name = DeclaredEncodingName(declaration_);
    declaration_.clear();
    // The names are compared in upper case, as DeclaredEncodingName returns them. "2022" may stand
    // anywhere in the name, as in ISO-2022-JP; the others must begin it. No declared encoding
    // gives an empty name, which matches none of them.
    if (name.find("2022") != std::string::npos || name.starts_with("UTF-7") || name.starts_with("UTF7") ||
        name.starts_with("CSUNICODE11UTF7") || name.starts_with("HZ"))
        Refuse("Documents in the encoding " + name + " are not read");
}

// UTF-16: each unit below 0x80 is its ASCII character; any other unit
// (surrogates included) is a character that plays no part in the markup.
void XMLAttributeCounter::ScanUnits(const char* p, const char* end) {
    for (; p != end && !HasRefused(); ++p) {
        // A unit is handled only when its second byte arrives. The first waits in pendingByte_,
        // which outlives the call, so a chunk may end in the middle of a unit; -1 means none is
        // waiting, as 0 is a valid byte.
        if (pendingByte_ < 0) {
            pendingByte_ = static_cast<unsigned char>(*p);
            continue;
        }
        const unsigned first = static_cast<unsigned>(pendingByte_);
        const unsigned second = static_cast<unsigned char>(*p);
        pendingByte_ = -1;
        // The bytes 3C 00 give 0x003C, "<", in little-endian order but 0x3C00 in big-endian order,
        // which becomes the neutral 'x'.
        const unsigned unit = encoding_ == Encoding::UTF16LittleEndian ? first | second << 8 : first << 8 | second;
        const char c = unit < 0x80 ? static_cast<char>(unit) : 'x';
        if (c == '\n') ++line_;
        Step(c);
    }
}

void XMLAttributeCounter::Refuse(std::string reason) {
    // The first reason is kept. The byte that completes a refused declaration still reaches Step,
    // and must not replace it.
    if (reason_.empty()) reason_ = std::move(reason);
}

// Forgets the previous bytes, so that a terminator cannot be pieced together from bytes on both
// sides of a state change. The quoted states are entered and left by setting state_ directly, as
// they look at no previous byte.
void XMLAttributeCounter::Enter(State state) {
    state_ = state;
    previous_[0] = previous_[1] = 0;
}

bool XMLAttributeCounter::Terminates(const char (&terminator)[4], char c) const {
    return previous_[0] == terminator[0] && previous_[1] == terminator[1] && c == terminator[2];
}

// Cases that return leave the byte just read out of previous_; those that break record it at the
// end. The difference matters for openers: in "<!-->" the first dash only selects Comment, so just
// one dash stands before ">" and the comment stays open. Likewise the "?" of "<?>" does not count
// towards "?>".
void XMLAttributeCounter::Step(char c) {
    switch (state_) {
        case State::Text:
            if (c == '<') Enter(State::Open);
            break;
        case State::Open:
            if (c == '/') {
                Enter(State::EndTag);
            } else if (c == '?') {
                Enter(State::ProcessingInstruction);
            } else if (c == '!') {
                Enter(State::Bang);
            } else {
                // The count starts afresh for each tag here and nowhere else, so passing through
                // quoted values keeps it.
                count_ = 0;
                Enter(c == '>' ? State::Text : State::StartTag);
            }
            return;
        case State::Bang:
            // "<!--" a comment, "<![CDATA[" a CDATA section, anything else
            // (in a well-formed document only "<!DOCTYPE") the document type.
            Enter(c == '-' ? State::Comment : c == '[' ? State::CData : State::DocumentType);
            return;
        case State::StartTag:
            if (c == '"' || c == '\'') {
                quote_ = c;
                state_ = State::StartTagQuoted;
            } else if (c == '=') {
                // Every attribute has exactly one "=" outside its quoted value.
                if (++count_ > maximum_) Refuse("More than " + std::to_string(maximum_) + " attributes in one element");
            } else if (c == '>') {
                Enter(State::Text);
            }
            break;
        case State::StartTagQuoted:
            if (c == quote_) state_ = State::StartTag;
            break;
        case State::EndTag:
            if (c == '>') Enter(State::Text);
            break;
        case State::Comment:
            if (Terminates("-->", c)) Enter(State::Text);
            break;
        case State::ProcessingInstruction:
            if (previous_[1] == '?' && c == '>') Enter(State::Text);
            break;
        case State::CData:
            if (Terminates("]]>", c)) Enter(State::Text);
            break;
        // Quoted identifiers are skipped whole, so a ">" or "[" inside one neither ends the
        // document type nor opens the subset.
        case State::DocumentType:
            if (c == '"' || c == '\'') {
                quote_ = c;
                state_ = State::DocumentTypeQuoted;
            } else if (c == '[') {
                Enter(State::Subset);
            } else if (c == '>') {
                Enter(State::Text);
            }
            break;
        case State::DocumentTypeQuoted:
            if (c == quote_) state_ = State::DocumentType;
            break;
        // A "]" closes the subset only here, between declarations; inside a literal, comment or
        // processing instruction it is passed over.
        case State::Subset:
            if (c == ']') {
                Enter(State::AfterSubset);
            } else if (c == '<') {
                Enter(State::SubsetOpen);
            }
            break;
        case State::SubsetOpen:
            Enter(c == '!'   ? State::SubsetBang
                  : c == '?' ? State::SubsetProcessingInstruction
                             : State::SubsetDeclaration);
            return;
        case State::SubsetBang:
            // "<!--" a comment; "<!ENTITY", "<!ATTLIST" and the rest are
            // declarations, whose quoted literals may hold any markup.
            Enter(c == '-' ? State::SubsetComment : State::SubsetDeclaration);
            return;
        case State::SubsetDeclaration:
            if (c == '"' || c == '\'') {
                quote_ = c;
                state_ = State::SubsetDeclarationQuoted;
            } else if (c == '>') {
                Enter(State::Subset);
            }
            break;
        case State::SubsetDeclarationQuoted:
            if (c == quote_) state_ = State::SubsetDeclaration;
            break;
        case State::SubsetComment:
            if (Terminates("-->", c)) Enter(State::Subset);
            break;
        case State::SubsetProcessingInstruction:
            if (previous_[1] == '?' && c == '>') Enter(State::Subset);
            break;
        case State::AfterSubset:
            if (c == '>') Enter(State::Text);
            break;
    }
    previous_[0] = previous_[1];
    previous_[1] = c;
}
