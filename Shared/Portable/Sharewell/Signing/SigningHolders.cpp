/*
 * Gives each OpenSSL type its own deleter, a plain function that forwards to the library's free
 * routine for that type. The owner aliases take these functions as template arguments, so pairing
 * a type with its deleter costs no stored pointer.
 */
#include "Sharewell/Signing/SigningHolders.h"

void FreeX509Name(X509_NAME* name) { X509_NAME_free(name); }
void FreeASN1Integer(ASN1_INTEGER* number) { ASN1_INTEGER_free(number); }
void FreeASN1Time(ASN1_TIME* time) { ASN1_TIME_free(time); }
void FreeASN1BitString(ASN1_BIT_STRING* bits) { ASN1_BIT_STRING_free(bits); }
void FreeASN1OctetString(ASN1_OCTET_STRING* octets) { ASN1_OCTET_STRING_free(octets); }
void FreeX509Extension(X509_EXTENSION* extension) { X509_EXTENSION_free(extension); }
void FreeX509Revoked(X509_REVOKED* entry) { X509_REVOKED_free(entry); }
void FreeAuthorityKeyID(AUTHORITY_KEYID* identifier) { AUTHORITY_KEYID_free(identifier); }
void FreeX509Attribute(X509_ATTRIBUTE* attribute) { X509_ATTRIBUTE_free(attribute); }
