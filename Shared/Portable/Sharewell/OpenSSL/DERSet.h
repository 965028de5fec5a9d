#pragma once
// DER SET OF encodings with a context-specific tag, as the certificate and
// revocation-list stacks are kept in files and database columns: the tag
// byte, the DER length, then the members' own encodings in SET order
// (byte order over the common length, a shorter encoding before a longer one
// it begins).

#include <string>
#include <vector>

#include "Sharewell/Base/ConstData.h"

// The set of the members (which are sorted here).
std::string EncodeDERSet(unsigned char tag, std::vector<std::string> members);

// The members of a set whose every member starts with the member tag, in the
// order the bytes hold them. False when the bytes are not exactly one such
// set with definite lengths and nothing after it.
bool SplitDERSet(ConstData bytes, unsigned char tag, unsigned char memberTag, std::vector<ConstData>& members);
