/*
 * Draws the random login cookies and derives the digests that stand for them in the database.
 * Token and digest are both 64 lower-case hexadecimal digits, and text of another form gets an
 * empty digest before anything is hashed.
 */
#include "WebReports/Web/Login/LoginBrowserTokens.h"

#include <sodium.h>

#include <algorithm>

#include "WebReports/Data/PasswordHashes/PasswordHashes.h"

namespace {

constexpr std::size_t kTokenBytes = 32;
constexpr std::size_t kBrowserDigestBytes = 32;
// Separates these digests from any other the server makes.
constexpr std::string_view kBrowserDigestPurpose = "vantrel web reports login browser 2";

// Upper-case digits are refused: sodium_bin2hex writes lower case, and the digest is taken of the
// text, not of the bytes it spells.
bool IsLoginBrowserToken(std::string_view text) {
    return text.size() == 2 * kTokenBytes && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

void InitializeSodiumForBrowsers() {
    // A repeated call returns 1, so only a negative result is a failure.
    if (sodium_init() < 0) throw PasswordHashingError("The cryptography library could not be set up.");
}

}  // namespace

std::string NewLoginBrowserToken() {
    InitializeSodiumForBrowsers();
    unsigned char drawn[kTokenBytes];
    randombytes_buf(drawn, sizeof drawn);
    // One more than the 64 digits, for the terminating zero the conversion to std::string relies
    // on.
    char hex[2 * kTokenBytes + 1];
    sodium_bin2hex(hex, sizeof hex, drawn, sizeof drawn);
    return hex;
}

std::string LoginBrowserDigest(std::string_view token) {
    if (!IsLoginBrowserToken(token)) return std::string();
    InitializeSodiumForBrowsers();
    crypto_generichash_state state;
    // No key: the digest must come out the same after a restart and on other servers that share
    // the database.
    crypto_generichash_init(&state, nullptr, 0, kBrowserDigestBytes);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(kBrowserDigestPurpose.data()),
                              kBrowserDigestPurpose.size());
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(token.data()), token.size());
    unsigned char digest[kBrowserDigestBytes];
    crypto_generichash_final(&state, digest, sizeof digest);
    char hex[2 * kBrowserDigestBytes + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}
