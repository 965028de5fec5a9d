#pragma once
// Revocation lists: reading, encoding, finding their issuer and comparing
// their age.

#include <string>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/OpenSSL/OpenSSLHolders.h"

class FileLocation;

// A list from DER bytes: CreateX509_CRL_Failed when no list object can be
// made, ReadX509_CRLFailed when the bytes do not parse.
AutoX509CRL CreateX509CRLFromDER(ConstData der);
// The first list of a PEM or DER file; ReadX509_CRLFailed when it holds none
// (file errors pass through).
AutoX509CRL ReadX509CRLFile(const FileLocation& location);

// The DER encoding: the length first, then the bytes into a buffer of that
// size (EncodeX509_CRLFailed).
std::string EncodeCRLDER(const X509_CRL* list);

// The key identifier of the list's authority key identifier extension; empty
// when the list has none.
std::string GetCRLAuthorityKeyIdentifier(const X509_CRL* list);

// The first certificate of the stack whose subject equals the list's issuer
// name, whose subject key identifier does not differ from the list's
// authority key identifier when both are present, and whose public key
// verifies the list's signature; null when none qualifies.
X509* FindCRLIssuer(const X509_CRL* list, const STACK_OF(X509) * certificates);

// True when the certificate could have issued the list: names and key
// identifiers as for FindCRLIssuer, and its key verifies the signature.
bool IsCRLIssuedBy(const X509_CRL* list, const X509* certificate);

// True when A's lastUpdate is later than B's; false when A's cannot be read,
// true when only B's cannot be read.
bool IsCRLNewer(const X509_CRL* a, const X509_CRL* b);

// True when the list names the certificate's serial number (the list's
// issuer is checked against the certificate's issuer name by OpenSSL).
bool IsCertificateListed(const X509_CRL* list, X509* certificate);
