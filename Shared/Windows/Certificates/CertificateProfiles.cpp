/*
 * Fills in a certificate to be issued in two steps, first names, validity and public key, then
 * extensions; neither step signs it.
 */
#include "Windows/Certificates/CertificateProfiles.h"

#include <openssl/x509v3.h>

#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/Signing/CertificateBuilding.h"

// Validity starts now and lasts kIssuedCertificateValiditySeconds. The issuer name is the issuer's
// subject, which is what links the chain.
void StartIssuedCertificate(X509* certificate, X509* issuer, const X509_NAME* subject, EVP_PKEY* publicKey) {
    SetX509IssuerName(certificate, X509_get_subject_name(issuer));
    SetX509SubjectName(certificate, subject);
    const AutoASN1Time notBefore = NewASN1UTCTimeNow();
    const AutoASN1Time notAfter = NewASN1UTCTime(kIssuedCertificateValiditySeconds);
    SetX509NotBefore(certificate, notBefore.Get());
    SetX509NotAfter(certificate, notAfter.Get());
    SetX509PublicKey(certificate, publicKey);
}

// Call after StartIssuedCertificate: "hash" derives the subject key identifier from the
// certificate's public key, which must be set by then.
void AddIssuedCertificateExtensions(X509* certificate, X509* issuer) {
    const struct {
        int nid;
        const char* value;
    } extensions[] = {
        {NID_basic_constraints, "CA:FALSE"},
        {NID_subject_key_identifier, "hash"},
        {NID_authority_key_identifier, "keyid,issuer:always"},
    };
    for (const auto& extension : extensions) {
        const AutoX509Extension made = MakeConfiguredExtension(extension.nid, extension.value, issuer, certificate);
        AddCertificateExtension(certificate, made.Get());
    }
}
