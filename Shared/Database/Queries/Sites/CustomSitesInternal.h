#pragma once
// The parts of CustomSites that only its own file and its tests use; not for
// other production code.

#include "Database/Queries/Sites/CustomSites.h"

// The stored form of a writer's supporting certificates: their DER as an
// ASN.1 SET OF certificates under the context-specific tag [1], in base64
// without padding: a line feed, lines of 64 characters (48 bytes) each ended
// by a line feed, and one more line feed.
std::string EncodeSupportingCertificates(const AutoX509Stack& certificates);
