#pragma once
// Reading certificates and the questions the trust code asks of them.

#include <cstdint>
#include <string>
#include <vector>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/OpenSSL/OpenSSLHolders.h"

class FileLocation;

// The NID of the subject's "name" attributes that carry "Type:",
// "GatherURL:" and "Server:" texts.
inline constexpr int kCertificateNameAttributeNID = 173;

// A certificate from its DER bytes; CreateX509Failed when they do not parse
// or bytes follow the certificate.
AutoX509 CreateX509FromDER(ConstData der);
// The same from base64 text of the DER bytes.
AutoX509 CreateX509FromBase64(ConstData text);
// The first certificate of a PEM file; ReadX509FileFailed when the file is
// missing or holds no readable certificate.
AutoX509 ReadX509File(const FileLocation& location);
// Every certificate of a PEM file (several may follow one another), or of a
// DER file holding one; ReadX509FileFailed when it holds none.
AutoX509Stack ReadX509FileCertificates(const FileLocation& location);
// The certificates of PEM text.
AutoX509Stack ReadX509PEMText(ConstData text);

// The DER encoding (EncodeX509Failed).
std::string EncodeX509DER(const X509* certificate);
// PEM text of a certificate.
std::string EncodeX509PEM(const X509* certificate);

// X509_set_issuer_name; SetX509IssuerName_Failed when OpenSSL refuses.
void SetX509IssuerName(X509* certificate, const X509_NAME* name);

// Compares two names entry by entry (count, then each entry's type and value
// bytes); 0 when they are equal.
int CompareCertificateNames(const X509_NAME* a, const X509_NAME* b);

// The serial number when it is positive and fits in 32 bits, else 0.
std::uint32_t GetCertificateSerialNumber(const X509* certificate);
inline std::uint32_t CertificateSerialNumber(const X509* certificate) {
    return GetCertificateSerialNumber(certificate);
}

// The 20-byte SHA-1 fingerprint: the digest of the DER encoding.
HashValue GetCertificateSHA1Hash(const X509* certificate);

// True when both certificates carry equal public keys.
bool CertificatesSharePublicKey(const X509* a, const X509* b);

// The first subject entry with the NID as UTF-8 text (13 common name, 17
// organization, 48 e-mail address); empty when there is none or no
// certificate.
std::string CertificateSubjectEntry(const X509* certificate, int nid);
inline std::string CertificateCommonName(const X509* certificate) { return CertificateSubjectEntry(certificate, 13); }

// The values of every subject "name" attribute (NID 173), in order.
std::vector<std::string> CertificateNameAttributes(const X509* certificate);

// The text after the prefix of the first subject "name" attribute that
// starts with the prefix; empty when there is none or no certificate.
std::string CertificateNameAttribute(const X509* certificate, ConstData prefix);
// The same, telling whether such an attribute exists.
bool FindCertificateNameAttribute(const X509* certificate, ConstData prefix, std::string& value);

// True when the subject has no "name" attribute beginning "Type:", or the
// first one continues with exactly "Administrator".
bool IsUntypedOrAdministratorCertificate(const X509* certificate);
// True when the subject has no "name" attribute beginning "Type:", or the
// text after it is empty or "Administrator".
bool IsAdministratorCertificate(const X509* certificate);

// A one-line description for people: the common name, the serial number and
// the fingerprint.
std::string DescribeCertificate(const X509* certificate);
