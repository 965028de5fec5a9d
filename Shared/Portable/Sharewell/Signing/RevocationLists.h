#pragma once
// Revocation lists the administration tool makes: revoking a certificate
// adds its serial number to the newest list of its issuer (or to a new one),
// signs the list with the issuer's key and puts it into a revocation store,
// from which propagation publishes it.
//
// A list made here is version 2 (it carries an extension), names its issuer
// by subject name and authority key identifier, has no nextUpdate, and its
// entries are sorted by serial number.

#include <cstdint>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/OpenSSL/OpenSSLHolders.h"

class CRLStore;

// Adds the serial number to the issuer's newest list in the store (a copy of
// it; a new list when the store holds none), with lastUpdate and the
// revocation date now, signs it with the digest (SHA-1 when null) and adds it
// to the store with the issuer as its supporting certificate. Raises
// CertificateDoesNotMatchPrivateKey for a key that is not the issuer's, an
// ExceptionPL "Unable to create new CRL because an existing CRL has an issue
// time in the future or less than a second in the past." when the newest
// list is not older than the current second, MakeAuthorityKeyID_Failed for a
// first list of an issuer without a subject key identifier, and the wrapper
// failures; the store is unchanged then. Returns the new list.
AutoX509CRL RevokeSerialNumber(const ASN1_INTEGER* serial, X509* issuer, EVP_PKEY* issuerKey, CRLStore& store,
                               const EVP_MD* digest = nullptr);
AutoX509CRL RevokeCertificate(std::int32_t serial, X509* issuer, EVP_PKEY* issuerKey, CRLStore& store,
                              const EVP_MD* digest = nullptr);
// Revokes a certificate the issuer signed (its own serial number, whatever
// its size); an ExceptionPL "Cannot indirectly revoke this certificate."
// when the issuer's key does not verify it.
AutoX509CRL IndirectlyRevokeCertificate(X509* certificate, X509* issuer, EVP_PKEY* issuerKey, CRLStore& store,
                                        const EVP_MD* digest = nullptr);
