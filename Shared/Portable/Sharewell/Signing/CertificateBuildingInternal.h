#pragma once
// The parts of CertificateBuilding that only its own file and its tests use; not for
// other production code.

#include "Sharewell/Signing/CertificateBuilding.h"

// keyUsage, critical, with the bits of the mask set (bit n for n from 31
// down to 0).
AutoX509Extension MakeKeyUsageExtension(std::uint32_t mask);
