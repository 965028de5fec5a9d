/*
 * Builds and signs the certificate that gives an operator a role in one custom site. The subject
 * and key come from the operator's own certificate, the shared profile supplies names, validity
 * and common extensions, and two further extensions state the purpose and the role. Signing comes
 * last because the signature covers everything set before it.
 */
#include "Windows/Certificates/CustomSiteCertificates.h"

#include <string>

#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/OpenSSL/OpenSSLInitializer.h"
#include "Sharewell/OpenSSL/PrivateObjects.h"
#include "Sharewell/Signing/CertificateBuilding.h"
#include "Sharewell/Signing/SMIMESigning.h"
#include "Sharewell/Signing/SigningErrors.h"
#include "Windows/Certificates/CertificateProfiles.h"

namespace {

// A failed RAND_poll is not fatal: its errors are dropped and the serial number is still
// attempted. Only a failure there becomes the message the caller sees.
AutoASN1Integer RandomSerialNumber() {
    OpenSSLInitializer::Instance();
    if (RAND_poll() != 1) ERR_clear_error();
    try {
        return MakeRandomSerialNumber();
    } catch (const ASN1IntegerSetFailed&) {
        throw ExceptionPL("Custom Site Certificate Creation Failed: Unable to generate random number.");
    }
}

}  // namespace

AutoX509 CreateCustomSiteCertificate(ConstData decoratedSiteName, bool owner, X509* subjectCertificate, X509* issuer,
                                     EVP_PKEY* issuerKey, const EVP_MD* digest) {
    const AutoASN1Integer serial = RandomSerialNumber();
    AutoX509 certificate = CreateX509();
    SetX509Version(certificate.Get(), 2);
    SetX509SerialNumber(certificate.Get(), serial.Get());
    // A borrowed pointer, owned by the subject certificate, so it is not freed here.
    EVP_PKEY* ownerKey = X509_get0_pubkey(subjectCertificate);
    if (ownerKey == nullptr) throw SetX509PublicKey_Failed();
    StartIssuedCertificate(certificate.Get(), issuer, X509_get_subject_name(subjectCertificate), ownerKey);
    // Needs the public key already in place, because the "hash" subject key identifier is computed
    // from it.
    AddIssuedCertificateExtensions(certificate.Get(), issuer);
    // The "critical," prefix is OpenSSL's extension syntax for setting the critical flag; the OID
    // after it is the only purpose listed.
    const std::string usage = std::string("critical,") + kCustomSiteRoleStatementOID;
    const AutoX509Extension statement =
        MakeConfiguredExtension(NID_ext_key_usage, usage.c_str(), issuer, certificate.Get());
    AddCertificateExtension(certificate.Get(), statement.Get());
    const int roleNID = GetPrivateObjectNID(owner ? PrivateObject::CustomSiteOwner : PrivateObject::CustomSiteUser);
    const AutoX509Extension role = MakeOctetStringExtension(roleNID, decoratedSiteName);
    AddCertificateExtension(certificate.Get(), role.Get());
    SignX509(certificate.Get(), issuerKey, digest != nullptr ? digest : GetSigningDigest());
    return certificate;
}
