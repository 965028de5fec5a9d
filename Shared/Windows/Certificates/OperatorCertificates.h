#pragma once
// The certificates the administration tool issues to console operators:
// X.509 version 3, signed by the deployment's site certificate, ten years
// from now, with the subject
//
//   commonName  the operator's name
//   name        "Type:Administrator" or "Type:Operator"
//   name        "DBName:" and the operator's database (login) name
//
// and the extensions basicConstraints CA:FALSE, subjectKeyIdentifier and
// authorityKeyIdentifier (keyid, issuer), none critical.

#include <cstdint>
#include <optional>
#include <string>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/OpenSSL/OpenSSLHolders.h"
#include "Sharewell/Signing/SigningHolders.h"

class MastheadOperatorList;

// The subject name of an operator certificate.
AutoX509Name MakeOperatorSubjectName(ConstData operatorName, ConstData databaseName, bool administrator);

// Issues an operator certificate for the public key, with the serial number
// given (the operator's sequence number in the masthead), signed by the
// issuer's key with the digest (the configured signing digest when null).
// The wrapper failures of the steps pass through.
AutoX509 CreateOperatorCertificate(ConstData databaseName, ConstData operatorName, bool administrator,
                                   std::int32_t serialNumber, EVP_PKEY* operatorKey, X509* issuer, EVP_PKEY* issuerKey,
                                   const EVP_MD* digest = nullptr);

// The database name of an operator certificate: the text after the first
// "DBName:" name entry when it is not empty; otherwise, for a certificate
// the site certificate issued that may sign S/MIME, the database name of the
// masthead operator whose sequence number is the certificate's serial
// number; otherwise none.
std::optional<std::string> GetOperatorDatabaseName(X509* certificate, const MastheadOperatorList& operators,
                                                   X509* siteCertificate);
