#pragma once
// The parts of CertificateSetEncoding that only its own file and its tests use; not for
// other production code.

#include "Sharewell/Signing/CertificateSetEncoding.h"

// The same from and to files; a written file replaces the old one only when
// it is whole (temporary name, flush, rename). File errors pass through.
AutoX509Stack ReadX509StackFile(const FileLocation& location);
void WriteX509StackFile(const STACK_OF(X509) * certificates, const FileLocation& location);
