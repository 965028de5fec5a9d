#pragma once
// Revocation lists made by the openssl command line, for tests.

#include <string>

// The DER bytes of a list that a new self-signed issuer of the given common
// name signs, revoking serial 1A. The issuer's files are made in the folder
// (which must exist). Empty when the command line fails.
std::string MakeRevocationListDER(const std::string& folder, const std::string& issuer);
