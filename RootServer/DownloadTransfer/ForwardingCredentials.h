#pragma once
// Only the root server may hand the gather forwarding service a fetch: every
// local account reaches the service's loopback port, and the service fetches
// what it is asked with the service account's rights.
//
// The two programs run as one account on one machine and share a secret, 32
// random bytes (hexadecimal) in the file "forwarding-secret" of the
// service's working folder <data folder>/GatherService, which only that
// account may enter (the folder mode 0700, the file 0600). Whichever program
// needs it first makes it. Each request to the service carries
//
//   x-vnt-downloadservice-authorization: v1 <time> <nonce> <signature>
//
// the time in seconds since 1970, 16 random bytes as hexadecimal, and the
// HMAC-SHA256 under the secret of the plug-in's file name, the time, the
// nonce, the request type and the forwarding URL. The secret itself never
// travels: a program that took the port while the service was down learns
// one signature for one URL, good for the window below and only once.

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_set>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileLocation.h"

inline constexpr const char* kForwardingAuthorizationHeader = "x-vnt-downloadservice-authorization";
// How far a signature's time may lie from the service's clock.
inline constexpr std::int64_t kForwardingSignatureWindowSeconds = 120;

// The secret or its folder cannot be read or made safely; the message says
// which path and why.
VNT_DECLARE_EXCEPTION(ForwardingSecretError, ExceptionPL);
// A request the service does not take: no signature, a malformed, stale,
// reused or wrong one.
VNT_DECLARE_EXCEPTION(ForwardingRequestRefused, ExceptionPL);

// The service's working folder, made with mode 0700 when missing. A folder
// that is a link, not a folder or not this account's is refused; group and
// other rights on it are taken away.
FileLocation ForwardingServiceFolder();

// The shared secret, made when it is missing. A file that is a link, not this
// account's or open to other accounts is refused, not repaired: the secret
// may have been read; removing the file makes both programs use a new one.
std::string ReadForwardingSecret();

// The authorization header's value for one request to the plug-in
// ("ForwardGet.exe" or "ForwardGetPost.exe"), signed now with the secret.
std::string SignForwardingRequest(const std::string& plugIn, const std::string& requestType, const std::string& url);

// The service's check of the authorization header; remembers the nonces of
// the window so that a signature is taken once.
class ForwardingRequestVerifier {
public:
    // ForwardingRequestRefused with the reason when the request is not the
    // root server's; ForwardingSecretError when the secret is unusable.
    void Verify(const std::string& authorization, const std::string& plugIn, const std::string& requestType,
                const std::string& url);
    // The same with the secret and the clock given.
    void Verify(const std::string& authorization, const std::string& plugIn, const std::string& requestType,
                const std::string& url, const std::string& secret, std::int64_t now);

private:
    std::mutex mutex_;
    std::deque<std::pair<std::int64_t, std::string>> byTime_;
    std::unordered_set<std::string> seen_;
};
