#pragma once
// The parts of OperatorCertificateLookups that only its own file and its tests use; not for
// other production code.

#include "Windows/Certificates/OperatorCertificateLookups.h"

// Its serial number (positive and 32-bit), or 0 when there is none.
std::uint32_t GetIdentityCertificateSerial(const AutoX509Stack& stack, X509* issuer, X509* identity);
