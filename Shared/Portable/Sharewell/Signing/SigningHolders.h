#pragma once
// Sole owners of the OpenSSL objects the administration tool builds (names,
// numbers, times, strings, extensions, revocation entries, attributes). Each
// frees its object when it goes; ownership moves, it is never shared.

#include <openssl/asn1.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "Sharewell/OpenSSL/OpenSSLHolders.h"

void FreeX509Name(X509_NAME* name);
void FreeASN1Integer(ASN1_INTEGER* number);
void FreeASN1Time(ASN1_TIME* time);
void FreeASN1BitString(ASN1_BIT_STRING* bits);
void FreeASN1OctetString(ASN1_OCTET_STRING* octets);
void FreeX509Extension(X509_EXTENSION* extension);
void FreeX509Revoked(X509_REVOKED* entry);
void FreeAuthorityKeyID(AUTHORITY_KEYID* identifier);
void FreeX509Attribute(X509_ATTRIBUTE* attribute);

using AutoX509Name = OpenSSLOwner<X509_NAME, FreeX509Name>;
using AutoASN1Integer = OpenSSLOwner<ASN1_INTEGER, FreeASN1Integer>;
using AutoASN1Time = OpenSSLOwner<ASN1_TIME, FreeASN1Time>;
using AutoASN1BitString = OpenSSLOwner<ASN1_BIT_STRING, FreeASN1BitString>;
using AutoASN1OctetString = OpenSSLOwner<ASN1_OCTET_STRING, FreeASN1OctetString>;
using AutoX509Extension = OpenSSLOwner<X509_EXTENSION, FreeX509Extension>;
using AutoX509Revoked = OpenSSLOwner<X509_REVOKED, FreeX509Revoked>;
using AutoAuthorityKeyID = OpenSSLOwner<AUTHORITY_KEYID, FreeAuthorityKeyID>;
using AutoX509Attribute = OpenSSLOwner<X509_ATTRIBUTE, FreeX509Attribute>;
