/*
 * Writes a certificate as readable text followed by PEM, to a BIO, a string or a file, and
 * compares certificates by identity instead of by their bytes.
 */
#include "Windows/Certificates/CertificateFiles.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Files/ReplacementFile.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/OpenSSL/OpenSSLInitializer.h"
#include "Sharewell/Signing/KeysAndBIOs.h"
#include "Sharewell/Signing/SigningErrors.h"

void WriteX509(X509* certificate, BIO* bio) {
    OpenSSLInitializer::Instance();
    // Tries to decode the public key; a failure leaves entries in OpenSSL's error queue, which are
    // cleared before printing.
    const bool hasKey = X509_get0_pubkey(certificate) != nullptr;
    ERR_clear_error();
    const unsigned long flags = hasKey ? 0 : X509_FLAG_NO_PUBKEY;
    if (X509_print_ex(bio, certificate, 0, flags) != 1) throw PrintX509Failed();
    if (PEM_write_bio_X509(bio, certificate) != 1) throw PEMWriteX509Failed();
}

std::string X509ToText(X509* certificate) {
    AutoBIO memory = NewEmptyMemBIO();
    WriteX509(certificate, memory.Get());
    return ReadBIOToText(memory.Get());
}

// The whole text is made before the file is touched, so a failed print leaves the old file as it
// was.
void WriteX509File(X509* certificate, const FileLocation& location) {
    ReplaceFileContents(location, ConstData(X509ToText(certificate)));
}

bool SameCertificateIdentity(X509* a, X509* b) {
    // Two nulls count as the same, one null as different.
    if (a == nullptr || b == nullptr) return a == b;
    if (CompareCertificateNames(X509_get_subject_name(a), X509_get_subject_name(b)) != 0) return false;
    if (CompareCertificateNames(X509_get_issuer_name(a), X509_get_issuer_name(b)) != 0) return false;
    if (ASN1_INTEGER_cmp(X509_get0_serialNumber(a), X509_get0_serialNumber(b)) != 0) return false;
    // Purpose -1 tests no purpose; it has OpenSSL parse and cache the extensions that hold the key
    // identifiers.
    X509_check_purpose(a, -1, 0);
    X509_check_purpose(b, -1, 0);
    ERR_clear_error();
    const ASN1_OCTET_STRING* first = X509_get0_subject_key_id(a);
    const ASN1_OCTET_STRING* second = X509_get0_subject_key_id(b);
    // An identifier missing on either side does not count as a difference.
    return first == nullptr || second == nullptr || ASN1_OCTET_STRING_cmp(first, second) == 0;
}
