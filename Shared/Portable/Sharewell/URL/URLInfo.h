#pragma once
// URLInfo: the parts of a URL text, found once and kept as ranges into the
// text (which must outlive the URLInfo; nothing is copied).
//
//   scheme ":" "//" [userinfo "@"] host [":" port] path ["?" query] ["#" fragment]
//
// The authority is host and port as written, without the user info, so that
// a URL can be rebuilt from scheme, user info, authority and path without
// repeating the user info. A host in brackets (an IPv6 literal) keeps its
// brackets, as the text has them.

#include <cstdint>
#include <string>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/URL/URLErrors.h"

class URLInfo {
public:
    URLInfo() = default;
    explicit URLInfo(ConstData text);
    explicit URLInfo(const char* text) : URLInfo(ConstData(text)) {}
    // The parts would point into a text about to be destroyed.
    explicit URLInfo(std::string&&) = delete;

    ConstData GetText() const { return text_; }

    // The getters raise the matching No...Error when the part is missing.
    bool HasScheme() const { return scheme_.present; }
    ConstData GetScheme() const;

    // True when the text has "//" where the authority may start, even when
    // the authority itself is empty ("file:///x").
    bool HasAuthority() const { return authority_.present; }
    ConstData GetAuthority() const;

    bool HasUserInfo() const { return userInfo_.present; }
    ConstData GetUserInfo() const;

    // An empty host counts as none.
    bool HasHost() const { return host_.present && host_.begin != host_.end; }
    ConstData GetHost() const;

    // True when the authority has a port separator with at least one
    // character after it.
    bool HasPort() const { return port_.present && port_.begin != port_.end; }
    // The port as written; NoPortError when there is none.
    ConstData GetPortText() const;
    // The port as a number: InvalidPortNumber for a non-digit or a value
    // beyond a signed 32-bit number, NoPortError when there is none.
    std::int32_t GetPort() const;

    // True when a non-empty path was found, or when the URL has neither
    // scheme nor authority (a relative reference, whose path may be empty).
    bool HasPath() const;
    ConstData GetPath() const;
    // True when the path begins with "/".
    bool HasAbsolutePath() const { return path_.begin != path_.end && *path_.begin == '/'; }

    // The text after "?", up to the fragment; may be empty.
    bool HasQuery() const { return query_.present; }
    ConstData GetQuery() const;

    // The text after "#"; may be empty.
    bool HasFragment() const { return fragment_.present; }
    ConstData GetFragment() const;

    // The whole text up to, not including, the "#" of the fragment.
    ConstData GetTextWithoutFragment() const;

    // True when the text before the fragment is empty (a reference to the
    // base document itself).
    bool IsEmptyUpToFragment() const { return GetTextWithoutFragment().empty(); }

private:
    struct Part {
        const char* begin = nullptr;
        const char* end = nullptr;
        bool present = false;

        void Set(const char* first, const char* last) {
            begin = first;
            end = last;
            present = true;
        }
        ConstData Data() const { return ConstData(begin, end); }
    };

    void ParseAuthority(const char* first, const char* last);

    ConstData text_;
    Part scheme_;
    Part authority_;
    Part userInfo_;
    Part host_;
    Part port_;
    Part path_;
    Part query_;
    Part fragment_;
};
