#pragma once
// What the tool's two certificate profiles share: version 3, the issuer's
// subject as issuer, ten years from now, and the extensions basicConstraints
// CA:FALSE, subjectKeyIdentifier "hash" and authorityKeyIdentifier
// "keyid,issuer:always", none critical, in this order.

#include <openssl/evp.h>
#include <openssl/x509.h>

// Issuer and subject names, the validity and the public key.
void StartIssuedCertificate(X509* certificate, X509* issuer, const X509_NAME* subject, EVP_PKEY* publicKey);
// The three extensions, at the end of the certificate's list.
void AddIssuedCertificateExtensions(X509* certificate, X509* issuer);
