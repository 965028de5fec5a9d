#pragma once
// The parts of SMIMESigning that only its own file and its tests use; not for
// other production code.

#include "Sharewell/Signing/SMIMESigning.h"

// The digest of a name, "sha1" or "sha256" (any case); null for another.
const EVP_MD* FindSigningDigest(ConstData name);
