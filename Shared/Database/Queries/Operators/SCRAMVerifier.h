#pragma once
// An operator's password as the database keeps it: the PostgreSQL
// SCRAM-SHA-256 verifier "SCRAM-SHA-256$<iterations>:<salt>$<StoredKey>:<ServerKey>"
// (base64 parts), from which the server checks a login without knowing the
// password. The signed user record of an operator carries it (in hexadecimal)
// so that other servers can give the operator the same login.

#include <string>
#include <string_view>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Trust/ManyVersion.h"

// The verifier of a password, made here as the server would make it (SASLprep,
// a random salt of 16 bytes, 4096 iterations); the password never goes to
// the server. ExceptionPL when it cannot be made.
std::string MakeSCRAMVerifier(const std::string& password);

// Whether a text has the verifier's exact form (the only texts a login is
// ever given as its password).
bool IsSCRAMVerifier(std::string_view text);

// The four lines of a signed user record, each ended by a line feed:
//   "Username: " name
//   "Password: " the verifier's bytes in lower-case hexadecimal (nothing for none)
//   "ManyVersion: " the version's text (decimal components joined by ",")
//   "IsDeleted: " "0" or "1"
std::string BuildSignedUserInfoText(const std::string& userName, std::string_view verifier, bool deleted,
                                    const ManyVersion& version);
