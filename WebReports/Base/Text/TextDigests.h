#pragma once
// Short digests of texts in the compact form of 27 base-64 characters: the
// SHA-1 digest of the text's bytes, its 40 hexadecimal digits regrouped into
// base-64 characters without padding.
//
// These are the password hashes of reporting users written before passwords
// were stored with Argon2id (PasswordHashes.h), computed only to recognise
// such a stored hash at a login, which then replaces it; and the relevance
// digests of retrieved-property selectors (WebReports/Data/StoreWalks).

#include <string>
#include <string_view>

std::string TextDigest(std::string_view text);
// TextDigest of the text followed directly by the salt.
std::string SaltedTextDigest(std::string_view text, std::string_view salt);
