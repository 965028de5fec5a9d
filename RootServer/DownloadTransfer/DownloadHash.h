#pragma once
// The hashes a download may declare: the algorithm name of its hash
// specification ("sha1" or "sha256", letter case ignored) and the value as
// hexadecimal digits of either case.

#include <openssl/evp.h>

#include <string>

#include "Sharewell/Base/ConstData.h"

// The digest of an algorithm name; "sha1" also for the empty name. Null for
// any other name.
const EVP_MD* FindDownloadDigest(const std::string& algorithm);

// True when the value is given: not empty and not "null" in any letter case.
bool IsHashValueGiven(const std::string& value);

// True when the value is exactly as many hexadecimal digits as the
// algorithm's digest has (40 for SHA-1, 64 for SHA-256): the only hash
// values that may name a file.
bool IsWellFormedHashValue(const std::string& algorithm, const std::string& value);

// The lower-case hexadecimal digest of a file with the algorithm's digest;
// file errors pass on.
std::string ComputeFileDigestText(const class FileLocation& location, const EVP_MD* digest);

// Hexadecimal texts compared with ASCII case ignored.
bool HashTextsEqual(const std::string& a, const std::string& b);
