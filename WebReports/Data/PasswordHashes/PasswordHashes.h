#pragma once
// Password hashes of reporting users and the random tokens of logins.
//
// A password is stored as an Argon2id hash string (libsodium's
// crypto_pwhash_str: the parameters and a random salt travel inside the
// string). Hashes written by older servers are single SHA-1 digests of the
// password (unsalted) or of the password followed by the user name (salted),
// in the 27-character form of TextDigests.h; CheckStoredPassword still
// recognises them, and a login that matches one stores a new Argon2id hash in
// its place.

#include <cstdint>
#include <string>
#include <string_view>

#include "Sharewell/Base/Exceptions.h"

// Libsodium could not be set up, or the hashing failed (out of memory for the
// hash's working area).
class PasswordHashingError : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

// A new Argon2id hash string of the password.
std::string HashPassword(std::string_view password);

// Whether a stored hash string has the Argon2id form.
bool IsArgon2idHash(std::string_view storedHash);

enum class StoredPasswordMatch {
    None,     // the password does not match
    Current,  // it matches a hash of the current form and parameters
    Outdated  // it matches, and the stored hash is to be replaced by HashPassword
};

// Compares a password with a stored hash. An Argon2id hash is verified as
// such; an older SHA-1 hash is compared in constant time with the digest the
// old server made: of the password alone when salted is false, else of the
// password followed by the salt text (the user name, as the caller gives it).
StoredPasswordMatch CheckStoredPassword(std::string_view storedHash, bool salted, std::string_view salt,
                                        std::string_view password);

// A new login-session token: 256 random bits as 64 lower-case hexadecimal
// digits.
std::string NewSessionToken();

// A random signed 64-bit number (the saved-report codes).
std::int64_t NewRandomInt64();
