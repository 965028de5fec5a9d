#pragma once
// Certificates as the tool writes them for people and files: OpenSSL's
// readable dump of the certificate (without the public key part when the key
// cannot be read) followed by one PEM certificate block.

#include <string>

#include <openssl/bio.h>
#include <openssl/x509.h>

class FileLocation;

// The dump and the PEM block into the BIO (PrintX509Failed,
// PEMWriteX509Failed).
void WriteX509(X509* certificate, BIO* bio);
// The same into a file, replacing it only when the new one is whole.
void WriteX509File(X509* certificate, const FileLocation& location);
// The same as text.
std::string X509ToText(X509* certificate);

// True when both name the same certificate: equal subjects, issuers and
// serial numbers, and no two different subject key identifiers.
bool SameCertificateIdentity(X509* a, X509* b);
