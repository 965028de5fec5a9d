#include "WebReports/Web/Login/LoginBrowserTokens.h"

#include <sodium.h>

#include <algorithm>
#include <array>

#include "WebReports/Data/PasswordHashes/PasswordHashes.h"
#include "WebReports/Web/Login/LoginAttemptLimits.h"

namespace {

constexpr std::size_t kIdentityBytes = 16;
constexpr std::size_t kDigestBytes = 16;
constexpr std::size_t kTokenSize = 2 * (kIdentityBytes + kDigestBytes);
// Separates these digests from any other the server makes.
constexpr std::string_view kPurpose = "vantrel web reports login browser 1";

const unsigned char* ServerKey() {
    static const auto key = [] {
        if (sodium_init() < 0) throw PasswordHashingError("The cryptography library could not be set up.");
        std::array<unsigned char, crypto_generichash_KEYBYTES> drawn{};
        randombytes_buf(drawn.data(), drawn.size());
        return drawn;
    }();
    return key.data();
}

bool IsHexText(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The digest of the identity (hexadecimal) and the name's key, in hexadecimal.
std::string DigestOf(std::string_view identity, std::string_view name) {
    const std::string nameKey = LoginNameKey(name);
    crypto_generichash_state state;
    crypto_generichash_init(&state, ServerKey(), crypto_generichash_KEYBYTES, kDigestBytes);
    for (const std::string_view part : {kPurpose, identity, std::string_view(nameKey)}) {
        const unsigned char length[1] = {static_cast<unsigned char>(std::min<std::size_t>(part.size(), 255))};
        crypto_generichash_update(&state, length, sizeof length);
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(part.data()), part.size());
    }
    unsigned char digest[kDigestBytes];
    crypto_generichash_final(&state, digest, sizeof digest);
    char hex[2 * kDigestBytes + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

}  // namespace

std::string MakeLoginBrowserToken(std::string_view name, std::string_view earlierToken) {
    std::string identity;
    if (earlierToken.size() == kTokenSize && IsHexText(earlierToken)) {
        identity = std::string(earlierToken.substr(0, 2 * kIdentityBytes));
    } else {
        unsigned char drawn[kIdentityBytes];
        randombytes_buf(drawn, sizeof drawn);
        char hex[2 * kIdentityBytes + 1];
        sodium_bin2hex(hex, sizeof hex, drawn, sizeof drawn);
        identity = hex;
    }
    return identity + DigestOf(identity, name);
}

std::string LoginBrowserOf(std::string_view token, std::string_view name) {
    if (token.size() != kTokenSize || !IsHexText(token)) return std::string();
    const std::string_view identity = token.substr(0, 2 * kIdentityBytes);
    const std::string expected = DigestOf(identity, name);
    const std::string_view sent = token.substr(2 * kIdentityBytes);
    if (sodium_memcmp(expected.data(), sent.data(), expected.size()) != 0) return std::string();
    return std::string(identity);
}
