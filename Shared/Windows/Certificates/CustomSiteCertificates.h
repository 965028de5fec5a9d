#pragma once
// Custom-site role certificates: a statement by the site certificate that an
// operator holds the owner or the user role in one custom site. The profile
// is the one Sharewell/Trust/DesignNote.md describes and CheckRoleAuthorization
// verifies: the owner's subject and public key copied from the owner's
// operator certificate, a random positive serial number, issued by the site
// certificate for ten years, the shared extensions, a critical extended key
// usage naming only "VNT Custom Site Role Statement" (so the certificate can
// never sign), and the role extension ("VNT Custom Site Owner" or "VNT
// Custom Site User") whose OCTET STRING holds the custom site's decorated
// name. The copied key ties the role to its owner: it serves a signature only
// when the signer's certificate holds the same key.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/OpenSSL/OpenSSLHolders.h"

// Issues the role certificate. A failing random generator raises an
// ExceptionPL "Custom Site Certificate Creation Failed: Unable to generate
// random number."; a subject certificate without a readable public key
// raises SetX509PublicKey_Failed; the wrapper failures of the other steps
// pass through.
AutoX509 CreateCustomSiteCertificate(ConstData decoratedSiteName, bool owner, X509* subjectCertificate, X509* issuer,
                                     EVP_PKEY* issuerKey, const EVP_MD* digest = nullptr);
