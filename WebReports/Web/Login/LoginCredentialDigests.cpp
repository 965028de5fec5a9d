/*
 * Feeds the parts of a login through one HMAC, so that credentials can be compared later without
 * keeping the password. Each object draws its own key, so only digests of the same object can be
 * compared.
 */
#include "WebReports/Web/Login/LoginCredentialDigests.h"

#include <cstdint>

#include "WebReports/Data/PasswordHashes/PasswordHashes.h"
#include "WebReports/Web/Login/LoginAttemptLimits.h"

namespace {

void AddCredentialPart(crypto_auth_hmacsha256_state& state, std::string_view part) {
    // Each part behind its length, so that no two sequences of parts give the
    // same input.
    unsigned char length[8];
    // The length goes in as 8 bytes, lowest first: 300 gives 44, 1 and six zeros. Without it, "ab"
    // and "c" would give the same input as "a" and "bc".
    std::uint64_t size = part.size();
    for (unsigned char& byte : length) {
        byte = static_cast<unsigned char>(size & 0xff);
        size >>= 8;
    }
    crypto_auth_hmacsha256_update(&state, length, sizeof length);
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(part.data()), part.size());
}

}  // namespace

LoginCredentialDigests::LoginCredentialDigests(std::string_view purpose) : purpose_(purpose) {
    // Comes before the key is drawn, since libsodium must be set up first.
    if (sodium_init() < 0) throw PasswordHashingError("The cryptography library could not be set up.");
    crypto_auth_hmacsha256_keygen(key_.data());
}

LoginCredentialDigests::~LoginCredentialDigests() { sodium_memzero(key_.data(), key_.size()); }

LoginCredentialDigests::Digest LoginCredentialDigests::Of(std::string_view name, std::string_view storedHash,
                                                          std::string_view password) const {
    // Spellings that differ only in case give the same digest.
    const std::string nameKey = LoginNameKey(name);
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, key_.data(), key_.size());
    for (const std::string_view part : {std::string_view(purpose_), std::string_view(nameKey), storedHash, password})
        AddCredentialPart(state, part);
    Digest digest{};
    crypto_auth_hmacsha256_final(&state, digest.data());
    // The state depends on the key and the password, so it does not stay behind on the stack.
    sodium_memzero(&state, sizeof state);
    return digest;
}

bool SameCredentialDigest(const LoginCredentialDigests::Digest& a, const LoginCredentialDigests::Digest& b) {
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}
