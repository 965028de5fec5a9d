#pragma once
// The byte form of a set of revocation lists in the revocation store file:
// one [1] IMPLICIT SET OF CertificateList, that is the byte 0xA1, the DER
// length, then the DER encodings of the lists in SET order (ascending byte
// order, a shorter encoding before a longer one it begins).

#include <string>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/OpenSSL/OpenSSLHolders.h"

// Bytes that are not one complete set of revocation lists.
VNT_DECLARE_EXCEPTION(ReadX509_CRLStackFailed, DebuggableException);
// A list that OpenSSL cannot encode.
VNT_DECLARE_EXCEPTION(WriteX509_CRLStackFailed, DebuggableException);

// The set form of the lists (an empty stack gives the two bytes A1 00).
std::string WriteX509CRLStack(const STACK_OF(X509_CRL) * lists);

// The lists of a set, in the order the bytes hold them. Empty bytes give an
// empty stack. Anything else than exactly one set of well-formed lists, with
// no bytes after it, raises ReadX509_CRLStackFailed.
AutoX509CRLStack ReadX509CRLStack(ConstData bytes);
