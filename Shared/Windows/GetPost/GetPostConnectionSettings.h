#pragma once
// A GetPost caller's proxy and credentials, and the Basic authentication
// answers built from them. The object remembers the proxy authorization of
// the last request that succeeded, so the next request sends it at once;
// requests that run at the same time must not share one object.

#include <cstdint>

#include "Sharewell/Base/Stringy.h"

class GetPostConnectionSettings {
public:
    // Null texts stand for empty ones; no proxy: null host and port 0.
    explicit GetPostConnectionSettings(const char* proxyUser = nullptr, const char* proxyPassword = nullptr,
                                       const char* user = nullptr, const char* password = nullptr,
                                       const char* proxyHost = nullptr, std::uint16_t proxyPort = 0);

    // The proxy host; empty when none is set.
    const Stringy& GetProxyHost() const { return proxyHost; }
    std::uint16_t GetProxyPort() const { return proxyPort; }

    // Answers a 401 (server) or 407 (proxy) challenge that names the Basic
    // scheme with the matching credentials: writes "Basic ..." into the
    // authorization buffer and the realm (quotes kept) into the realm buffer,
    // each cut to its size - 1 and NUL-terminated. False when not allowed,
    // when the challenge has no "basic", or when user or password is empty.
    // host and path are not used by the Basic scheme.
    bool AnswerChallenge(const char* challenge, const char* host, const char* path, char* authorizationOut,
                         int authorizationSize, char* realmOut, int realmSize, bool allowed, int statusCode);

    // "Basic " + the base64 of "user:password" without "=" padding. False when
    // out is null, the user and password are too long (their lengths + 2
    // reach 256) or the result does not fit outSize with its NUL.
    static bool MakeBasicCredentials(char* out, int outSize, const char* user, const char* password);

    Stringy proxyUser;
    Stringy proxyPassword;
    Stringy user;
    Stringy password;
    Stringy proxyHost;
    std::uint16_t proxyPort = 0;
    // The longest response body a request may receive, in bytes; 0 is no
    // limit. A longer one (or one announced longer) ends the request with
    // kGetPostTooLong before more of it is written to the output file.
    std::int64_t maximumResponseBytes = 0;
    // The "Proxy-Authorization" value of the last request that ended with 200.
    Stringy lastProxyAuthorization;
};

// Copies text into a buffer of the given size: at most size - 1 characters
// and a NUL. Nothing happens for a null buffer or a size below 1.
void CopyTextCut(char* buffer, int size, const char* text);
