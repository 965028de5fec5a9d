/*
 * Appends URL parts to one string in the order the calls arrive; nothing is reordered or checked,
 * so the caller must go from scheme to fragment itself. The flags record what the string already
 * holds: the authority and path methods set them, and SeparateSegment and AppendPath read them to
 * decide whether a "/" is due. The raw writers leave them alone, so a "/" written by AppendText
 * does not count as the start of a path. TakeText ends one build and readies the builder for the
 * next.
 */
#include "Sharewell/URL/URLBuilder.h"

#include <algorithm>

#include "Sharewell/Base/TextURL.h"
#include "Sharewell/Pipeline/URLCodec.h"
#include "Sharewell/URL/URLCharacterSets.h"

namespace {

// Builders usually hold one short URL; this keeps most of them in one block.
constexpr std::size_t kInitialCapacity = 256;

}  // namespace

URLBuilder::URLBuilder() { text_.reserve(kInitialCapacity); }

// Clears the flags and reserves room but leaves the characters alone; TakeText empties the text
// first.
void URLBuilder::Reset() {
    text_.reserve(kInitialCapacity);
    authorityBegun_ = hasAuthority_ = pathBeganWithSlash_ = false;
    absoluteContext_ = segmentWritten_ = queryBegun_ = false;
}

void URLBuilder::AppendCharacter(char c) { text_ += c; }

void URLBuilder::AppendText(ConstData text) { text_.append(text.begin, text.size()); }

void URLBuilder::AppendEscaped(ConstData text, const CharacterSet& keep) { text_ += URLEncodeToString(text, keep); }

// Blanks are cut out before escaping, because the encoder would write them as "%20". A literal "+"
// is outside the set and becomes "%2b", so it stays distinct from a blank: "z+ x" gives "z%2b+x".
void URLBuilder::AppendFormEncoded(ConstData text) {
    const CharacterSet& keep = GetURLUnreservedCharacters();
    const char* p = text.begin;
    while (p != text.end) {
        const char* blank = std::find(p, text.end, ' ');
        AppendEscaped(ConstData(p, blank), keep);
        if (blank == text.end) break;
        text_ += '+';
        p = blank + 1;
    }
}

void URLBuilder::SetScheme(ConstData scheme) {
    AppendText(scheme);
    text_ += ':';
    absoluteContext_ = true;
}

void URLBuilder::BeginAuthority() {
    if (!authorityBegun_) text_ += "//";
    authorityBegun_ = true;
}

void URLBuilder::SetUserInfo(ConstData userInfo) {
    BeginAuthority();
    AppendText(userInfo);
    text_ += '@';
}

void URLBuilder::SetAuthority(ConstData authority) {
    BeginAuthority();
    AppendText(authority);
    text_ += '/';
    hasAuthority_ = pathBeganWithSlash_ = absoluteContext_ = true;
}

void URLBuilder::SetHost(ConstData host) {
    BeginAuthority();
    const std::string_view name = host.view();
    const bool needsBrackets = name.find(':') != std::string_view::npos && !name.starts_with('[');
    if (needsBrackets) text_ += '[';
    AppendText(host);
    if (needsBrackets) text_ += ']';
    hasAuthority_ = absoluteContext_ = true;
}

void URLBuilder::SetPort(unsigned port) {
    text_ += ':';
    text_ += std::to_string(port);
}

// After SetAuthority or StartAbsolutePath the "/" is already there, so the first segment adds
// none; after SetHost it is still owed.
void URLBuilder::SeparateSegment() {
    if (segmentWritten_ || (hasAuthority_ && !pathBeganWithSlash_)) {
        text_ += '/';
        pathBeganWithSlash_ = absoluteContext_ = true;
    }
}

void URLBuilder::AppendPathSegment(ConstData segment, bool raw) {
    SeparateSegment();
    if (raw) {
        AppendText(segment);
    } else {
        AppendEscaped(segment, GetURLUnreservedCharacters());
    }
    segmentWritten_ = true;
}

void URLBuilder::StartAbsolutePath() {
    if (!pathBeganWithSlash_) text_ += '/';
    pathBeganWithSlash_ = absoluteContext_ = true;
}

void URLBuilder::AppendEscapedText(ConstData text) {
    SeparateSegment();
    AppendEscaped(text, absoluteContext_ ? GetURLPathCharacters() : GetURLPathCharactersWithoutColon());
    segmentWritten_ = true;
}

void URLBuilder::AppendPath(ConstData path) {
    std::string_view rest = path.view();
    const bool leadingSlash = rest.starts_with('/');
    if (leadingSlash) rest.remove_prefix(1);

    if (hasAuthority_ || leadingSlash || segmentWritten_) {
        // A path that began with "/" (written by SetAuthority or
        // StartAbsolutePath) and has no segment yet needs no second one.
        if (segmentWritten_ || !pathBeganWithSlash_) text_ += '/';
        pathBeganWithSlash_ = absoluteContext_ = true;
    }

    if (absoluteContext_) {
        text_ += rest;
        // Only a non-empty rest counts as a segment: after SetHost("h"), AppendPath("/") gives
        // "//h/", and a segment "a" then gives "//h/a", not "//h//a".
        if (!rest.empty()) segmentWritten_ = true;
        return;
    }
    if (rest.empty()) return;
    // Empty segments survive: "a//b" is cut into "a", "" and "b", and SeparateSegment puts a "/"
    // before the second and third.
    while (true) {
        const std::size_t slash = rest.find('/');
        AppendPathSegment(ConstData(rest.substr(0, slash)));
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
}

void URLBuilder::AddQuery(ConstData query) {
    text_ += '?';
    AppendText(query);
    queryBegun_ = true;
}

void URLBuilder::AddQueryParameter(ConstData name, ConstData value) {
    text_ += queryBegun_ ? '&' : '?';
    AppendFormEncoded(name);
    text_ += '=';
    AppendFormEncoded(value);
    queryBegun_ = true;
}

void URLBuilder::AddFragment(ConstData fragment) {
    text_ += '#';
    AppendText(fragment);
}

std::string URLBuilder::TakeText() {
    std::string taken = std::move(text_);
    // A moved-from string has an unspecified value, so it is replaced before Reset reserves again.
    text_ = std::string();
    Reset();
    return taken;
}

std::string EscapeURLSegmentText(ConstData text) {
    // A fresh builder has no absolute context, so ":" is escaped and no "/" is put first.
    URLBuilder builder;
    builder.AppendEscapedText(text);
    return builder.TakeText();
}
