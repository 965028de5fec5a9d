#pragma once
// The parts of Certificates that only its own file and its tests use; not for
// other production code.

#include "Sharewell/OpenSSL/Certificates.h"

// True when both are the same certificate (same DER bytes).
bool SameCertificate(const X509* a, const X509* b);
