#pragma once
// Keyed digests of login credentials: HMAC-SHA-256, under a key drawn when
// the object is made, of a purpose, the name's login key, the stored hash
// the password is checked against and the password, each behind its length.
// Equal digests mean the same password for the same name and stored hash;
// without the key, which never leaves the process, a digest tells nothing
// of the password.

#include <sodium.h>

#include <array>
#include <string>
#include <string_view>

class LoginCredentialDigests {
public:
    using Digest = std::array<unsigned char, crypto_auth_hmacsha256_BYTES>;

    // The purpose separates these digests from any other the server makes.
    explicit LoginCredentialDigests(std::string_view purpose);
    ~LoginCredentialDigests();
    LoginCredentialDigests(const LoginCredentialDigests&) = delete;
    LoginCredentialDigests& operator=(const LoginCredentialDigests&) = delete;

    Digest Of(std::string_view name, std::string_view storedHash, std::string_view password) const;

private:
    const std::string purpose_;
    std::array<unsigned char, crypto_auth_hmacsha256_KEYBYTES> key_{};
};

// The digests compare in constant time.
bool SameCredentialDigest(const LoginCredentialDigests::Digest& a, const LoginCredentialDigests::Digest& b);
