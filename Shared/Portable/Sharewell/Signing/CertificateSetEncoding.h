#pragma once
// The file and column form of a certificate stack: the DER encoding of
// [1] IMPLICIT SET OF Certificate (the byte 0xA1, the length, the
// certificates in SET order), the same tag as the revocation-list sets of
// the revocation store file. Two stacks holding the same certificates in any
// order encode to the same bytes.

#include <string>
#include <vector>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/OpenSSL/OpenSSLHolders.h"

class FileLocation;

// The set form (an empty stack gives A1 00); WriteX509StackFailed when a
// certificate cannot be encoded.
std::string WriteX509Stack(const STACK_OF(X509) * certificates);
// The certificates of a set, in the order the bytes hold them; empty bytes
// give an empty stack. ReadX509StackFailed for anything but one set of
// well-formed certificates.
AutoX509Stack ReadX509Stack(ConstData bytes);
