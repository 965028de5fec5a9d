#pragma once
// URLBuilder: writes URL text part by part, in URL order: scheme, user info,
// authority (or host and port), path, query, fragment. It remembers enough
// of what it wrote to put each "/", "?" and "&" where it belongs.
//
// Escaping writes each byte outside the set in use as "%" and two lower-case
// hexadecimal digits. Path segments given by AppendPathSegment are escaped
// with the unreserved set; form encoding (query parameters) writes a blank as
// "+" and escapes the rest with the unreserved set.

#include <string>
#include <string_view>

#include "Sharewell/Base/CharacterSet.h"
#include "Sharewell/Base/ConstData.h"

class URLBuilder {
public:
    URLBuilder();

    // Raw writes: no state changes.
    void AppendCharacter(char c);
    void AppendText(ConstData text);
    void AppendEscaped(ConstData text, const CharacterSet& keep);
    // Form encoding: a blank becomes "+", other bytes are escaped.
    void AppendFormEncoded(ConstData text);

    // The scheme and ":".
    void SetScheme(ConstData scheme);
    // "//", the user info and "@".
    void SetUserInfo(ConstData userInfo);
    // "//" (unless the user info wrote it), the authority and "/": the path
    // has then begun with "/".
    void SetAuthority(ConstData authority);
    // "//" (unless the user info wrote it) and the host; a host that holds
    // ":" and no brackets (an IPv6 address) is written in brackets.
    void SetHost(ConstData host);
    // ":" and the port in decimal, after SetHost.
    void SetPort(unsigned port);

    // One path segment: "/" when a segment was written before (or when an
    // authority was written and the path has not begun), then the segment,
    // escaped unless raw.
    void AppendPathSegment(ConstData segment, bool raw = false);
    // "/" unless the path already began with one.
    void StartAbsolutePath();
    // "/" when a segment was written before, then the text escaped with the
    // path characters (without ":" outside an absolute context, so that a
    // relative first segment cannot read as a scheme). "/" and "?" in the
    // text are escaped too.
    void AppendEscapedText(ConstData text);
    // A whole path. In an absolute context (after the scheme, the authority
    // or a "/") the text is written unchanged; otherwise segment by segment,
    // each escaped. A "/" goes first when the builder has an authority and no
    // segment yet, when the text begins with "/", or when a segment was
    // written before.
    void AppendPath(ConstData path);

    // "?" and the text, unchanged.
    void AddQuery(ConstData query);
    // "?" before the first parameter, "&" before later ones, then the name,
    // "=" and the value, both form-encoded.
    void AddQueryParameter(ConstData name, ConstData value);
    // "#" and the text, unchanged.
    void AddFragment(ConstData fragment);

    std::string_view GetText() const { return text_; }
    // Hands the text over and starts afresh.
    std::string TakeText();

private:
    void BeginAuthority();
    // The "/" before a path segment, where one belongs.
    void SeparateSegment();
    void Reset();

    std::string text_;
    bool authorityBegun_ = false;  // "//" is written
    bool hasAuthority_ = false;
    bool pathBeganWithSlash_ = false;
    bool absoluteContext_ = false;  // after the scheme, the authority or a "/"
    bool segmentWritten_ = false;
    bool queryBegun_ = false;
};

// The text percent-escaped as one relative path segment: "/", ":" and "?"
// are escaped along with everything outside the path characters.
std::string EscapeURLSegmentText(ConstData text);
