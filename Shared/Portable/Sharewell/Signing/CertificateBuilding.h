#pragma once
// The wrappers the administration tool builds certificates with: each makes
// one OpenSSL call, hands a new object to its holder at once and turns a
// failure into the exception named after the operation (SigningErrors.h).

#include <cstdint>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/OpenSSL/OpenSSLHolders.h"
#include "Sharewell/Signing/SigningHolders.h"

// Ten years, the validity of every certificate the tool issues.
inline constexpr long kIssuedCertificateValiditySeconds = 315360000;

// New, empty objects.
AutoX509 CreateX509();
AutoX509Name CreateX509Name();
AutoASN1Integer NewASN1Integer();
AutoASN1BitString NewASN1BitString();
AutoASN1OctetString NewASN1OctetString();
// The current time, and the current time plus an offset in seconds, as
// UTCTime (GeneralizedTime from 2050 on).
AutoASN1Time NewASN1UTCTimeNow();
AutoASN1Time NewASN1UTCTime(long offsetSeconds);

// An INTEGER of a signed 32-bit value (a value with the top bit set is
// negative).
AutoASN1Integer MakeASN1Integer(std::int32_t value);
// A positive serial number of 31 random bits, never 0.
AutoASN1Integer MakeRandomSerialNumber();
void ASN1BitStringSetBit(ASN1_BIT_STRING* bits, int number, int value);
void ASN1OctetStringSet(ASN1_OCTET_STRING* octets, ConstData bytes);
AutoASN1OctetString MakeASN1OctetString(ConstData bytes);

// Certificate fields.
void SetX509Version(X509* certificate, long version);
void SetX509SerialNumber(X509* certificate, const ASN1_INTEGER* serial);
void SetX509SubjectName(X509* certificate, const X509_NAME* name);
void SetX509NotBefore(X509* certificate, const ASN1_TIME* time);
void SetX509NotAfter(X509* certificate, const ASN1_TIME* time);
void SetX509PublicKey(X509* certificate, EVP_PKEY* key);
// Appends the extension (position -1).
void AddCertificateExtension(X509* certificate, X509_EXTENSION* extension);
void SignX509(X509* certificate, EVP_PKEY* key, const EVP_MD* digest);
// CertificateDoesNotMatchPrivateKey unless the key is the certificate's.
void CheckCertificateMatchesKey(X509* certificate, EVP_PKEY* key);
// Appends one entry of the NID as an ASCII string, in a set of its own.
void AddX509NameEntry(X509_NAME* name, int nid, ConstData bytes);

// Extensions. From a value structure of the NID's type:
AutoX509Extension MakeX509Extension(int nid, bool critical, void* value);
// From OpenSSL's configuration text ("CA:FALSE", "hash", "keyid,issuer:always",
// "critical,1.2.3"), with the issuer certificate as issuer and the new
// certificate as subject.
AutoX509Extension MakeConfiguredExtension(int nid, const char* value, X509* issuer, X509* subject);
// An extension of the NID, not critical, whose value is an OCTET STRING
// holding the bytes.
AutoX509Extension MakeOctetStringExtension(int nid, ConstData bytes);
// An authority key identifier holding a copy of the issuer's subject key
// identifier; MakeAuthorityKeyID_Failed when it has none.
AutoAuthorityKeyID MakeAuthorityKeyID(X509* issuer);
AutoX509Extension MakeAuthorityKeyIDExtension(AUTHORITY_KEYID* identifier);
