/*
 * Issues operator certificates and reads the database name back out of them. Issuing fills in
 * version, serial number, names, key and extensions, then signs last, as the signature covers them
 * all. Reading prefers the name in the subject and falls back to the masthead's list, which works
 * because the serial number is the operator's sequence number.
 */
#include "Windows/Certificates/OperatorCertificates.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/OpenSSL/OpenSSLInitializer.h"
#include "Sharewell/Signing/CertificateBuilding.h"
#include "Sharewell/Signing/SMIMESigning.h"
#include "Sharewell/Trust/MastheadOperatorList.h"
#include "Windows/Certificates/CertificateProfiles.h"

// Type and database name share one attribute and are told apart only by their prefixes, which
// readers such as GetOperatorDatabaseName search for. Administrator "Jane Doe" with login "jdoe"
// gives Jane Doe, Type:Administrator, DBName:jdoe. An empty database name still adds a bare
// "DBName:" entry, which is read back as absent.
AutoX509Name MakeOperatorSubjectName(ConstData operatorName, ConstData databaseName, bool administrator) {
    AutoX509Name name = CreateX509Name();
    AddX509NameEntry(name.Get(), NID_commonName, operatorName);
    AddX509NameEntry(name.Get(), kCertificateNameAttributeNID,
                     ConstData(administrator ? "Type:Administrator" : "Type:Operator"));
    AddX509NameEntry(name.Get(), kCertificateNameAttributeNID, ConstData("DBName:" + databaseName.ToString()));
    return name;
}

AutoX509 CreateOperatorCertificate(ConstData databaseName, ConstData operatorName, bool administrator,
                                   std::int32_t serialNumber, EVP_PKEY* operatorKey, X509* issuer, EVP_PKEY* issuerKey,
                                   const EVP_MD* digest) {
    AutoX509 certificate = CreateX509();
    SetX509Version(certificate.Get(), 2);
    const AutoASN1Integer serial = MakeASN1Integer(serialNumber);
    SetX509SerialNumber(certificate.Get(), serial.Get());
    const AutoX509Name subject = MakeOperatorSubjectName(operatorName, databaseName, administrator);
    // Sets the public key, from which the subject key identifier added next is computed.
    StartIssuedCertificate(certificate.Get(), issuer, subject.Get(), operatorKey);
    AddIssuedCertificateExtensions(certificate.Get(), issuer);
    SignX509(certificate.Get(), issuerKey, digest != nullptr ? digest : GetSigningDigest());
    return certificate;
}

std::optional<std::string> GetOperatorDatabaseName(X509* certificate, const MastheadOperatorList& operators,
                                                   X509* siteCertificate) {
    std::string name;
    if (FindCertificateNameAttribute(certificate, ConstData("DBName:"), name) && !name.empty()) return name;
    // Certificates made before the entry existed: the masthead's list tells.
    const bool issuedBySite =
        siteCertificate != nullptr &&
        CompareCertificateNames(X509_get_issuer_name(certificate), X509_get_subject_name(siteCertificate)) == 0 &&
        X509_check_purpose(certificate, X509_PURPOSE_SMIME_SIGN, 0) == 1;
    // Cleared before the branch, so errors from the purpose check remain on neither path.
    ERR_clear_error();
    // Serial numbers mean something only for this issuer: another issuer's number 7 must not pick
    // the masthead's operator 7.
    if (!issuedBySite) return std::nullopt;
    const MastheadOperator& entry = operators.FindBySequenceNumber(GetCertificateSerialNumber(certificate));
    // The list answers an unknown number with the shared empty operator, which is turned into "no
    // name" here.
    if (entry == GetEmptyMastheadOperator()) return std::nullopt;
    return entry.GetDatabaseName();
}
