/*
 * Hashes passwords with libsodium and checks them against stored text. The prefix of the stored
 * text picks the path: an Argon2id string goes to libsodium's verifier, and anything else is
 * compared with a digest made afresh from the password. The result also tells the caller whether
 * the stored text should be replaced. Each public function that calls into libsodium first makes
 * sure that the library is initialised.
 */
#include "WebReports/Data/PasswordHashes/PasswordHashes.h"

#include <sodium.h>

#include "WebReports/Base/Text/TextDigests.h"

namespace {

// The interactive limits: about 0.1 s and 64 MiB per hash on a current server.
const unsigned long long kOperationsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
const std::size_t kMemoryLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

void EnsureSodium() {
    // sodium_init gives 1 when the library is already set up, so only a negative result is a
    // failure. The static keeps the outcome: after one failure every later call throws too.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw PasswordHashingError("The cryptography library could not be set up.");
}

bool EqualInConstantTime(std::string_view a, std::string_view b) {
    // sodium_memcmp takes one length for both buffers, so texts of different sizes, such as an
    // empty stored hash, are rejected first.
    if (a.size() != b.size()) return false;
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

std::string HashPassword(std::string_view password) {
    EnsureSodium();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(), kOperationsLimit, kMemoryLimit) != 0)
        throw PasswordHashingError("The password could not be hashed.");
    return hash;
}

bool IsArgon2idHash(std::string_view storedHash) { return storedHash.starts_with("$argon2id$"); }

StoredPasswordMatch CheckStoredPassword(std::string_view storedHash, bool salted, std::string_view salt,
                                        std::string_view password) {
    EnsureSodium();
    if (IsArgon2idHash(storedHash)) {
        // The verifier reads up to a NUL, which a string_view does not promise.
        const std::string terminated(storedHash);
        if (crypto_pwhash_str_verify(terminated.c_str(), password.data(), password.size()) != 0)
            return StoredPasswordMatch::None;
        // Gives 1 for other parameters and -1 for a string it cannot read; both count as Outdated.
        const int rehash = crypto_pwhash_str_needs_rehash(terminated.c_str(), kOperationsLimit, kMemoryLimit);
        return rehash == 0 ? StoredPasswordMatch::Current : StoredPasswordMatch::Outdated;
    }
    const std::string oldDigest = salted ? SaltedTextDigest(password, salt) : TextDigest(password);
    return EqualInConstantTime(oldDigest, storedHash) ? StoredPasswordMatch::Outdated : StoredPasswordMatch::None;
}

std::string NewSessionToken() {
    EnsureSodium();
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    // Two digits per byte and the closing NUL: 32 bytes need 65 characters.
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    sodium_memzero(bytes, sizeof bytes);
    return hex;
}

std::int64_t NewRandomInt64() {
    EnsureSodium();
    std::int64_t value = 0;
    randombytes_buf(&value, sizeof value);
    return value;
}
