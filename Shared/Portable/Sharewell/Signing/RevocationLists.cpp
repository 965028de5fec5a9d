#include "Sharewell/Signing/RevocationLists.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include "Sharewell/OpenSSL/CRLStore.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/OpenSSL/OpenSSLInitializer.h"
#include "Sharewell/Signing/CertificateBuilding.h"
#include "Sharewell/Signing/SigningErrors.h"

namespace {

AutoX509CRL CreateX509CRL() {
    X509_CRL* list = X509_CRL_new();
    if (list == nullptr) ThrowOpenSSLFailure<CreateX509_CRL_Failed>();
    return AutoX509CRL(list);
}

void AddRevokedEntry(X509_CRL* list, const ASN1_INTEGER* serial, const ASN1_TIME* when) {
    AutoX509Revoked entry(RequireToolPointer<CreateX509_REVOKED_Failed>(X509_REVOKED_new()));
    RequireToolSuccess<SetX509_REVOKEDSerialNumber_Failed>(
        X509_REVOKED_set_serialNumber(entry.Get(), const_cast<ASN1_INTEGER*>(serial)));
    RequireToolSuccess<SetX509_REVOKEDRevocationDate_Failed>(
        X509_REVOKED_set_revocationDate(entry.Get(), const_cast<ASN1_TIME*>(when)));
    RequireToolSuccess<AddX509_REVOKED_Failed>(X509_CRL_add0_revoked(list, entry.Get()));
    entry.Release();  // the list owns it now
}

}  // namespace

AutoX509CRL RevokeSerialNumber(const ASN1_INTEGER* serial, X509* issuer, EVP_PKEY* issuerKey, CRLStore& store,
                               const EVP_MD* digest) {
    OpenSSLInitializer::Instance();
    CheckCertificateMatchesKey(issuer, issuerKey);
    const AutoX509CRL newest = store.FindNewestCRL(issuer);
    const AutoASN1Time now = NewASN1UTCTimeNow();
    AutoX509CRL list;
    if (newest) {
        // Compared at the one-second resolution of the times.
        const ASN1_TIME* last = X509_CRL_get0_lastUpdate(newest.Get());
        if (last == nullptr || ASN1_TIME_compare(last, now.Get()) >= 0) {
            ERR_clear_error();
            throw ExceptionPL(
                "Unable to create new CRL because an existing CRL has an issue time in the future or less than a "
                "second in the past.");
        }
        list.Reset(RequireToolPointer<DuplicateCRLFailed>(X509_CRL_dup(newest.Get())));
    } else {
        list = CreateX509CRL();
        RequireToolSuccess<SetCRLIssuerName_Failed>(
            X509_CRL_set_issuer_name(list.Get(), X509_get_subject_name(issuer)));
        AutoAuthorityKeyID identifier = MakeAuthorityKeyID(issuer);
        AutoX509Extension extension = MakeAuthorityKeyIDExtension(identifier.Get());
        RequireToolSuccess<AddCRLExtension_Failed>(X509_CRL_add_ext(list.Get(), extension.Get(), -1));
    }
    // Version 2: a list that carries extensions (RFC 5280).
    RequireToolSuccess<SetCRLVersion_Failed>(X509_CRL_set_version(list.Get(), 1));
    RequireToolSuccess<SetCRLLastUpdate_Failed>(X509_CRL_set1_lastUpdate(list.Get(), now.Get()));
    AddRevokedEntry(list.Get(), serial, now.Get());
    RequireToolSuccess<SortCRL_Failed>(X509_CRL_sort(list.Get()));
    RequireToolSuccess<SignCRL_Failed>(X509_CRL_sign(list.Get(), issuerKey, digest != nullptr ? digest : EVP_sha1()));
    AutoX509Stack supporting;
    supporting.Push(issuer);
    store.AddCRL(list, supporting);
    return list;
}

AutoX509CRL RevokeCertificate(std::int32_t serial, X509* issuer, EVP_PKEY* issuerKey, CRLStore& store,
                              const EVP_MD* digest) {
    const AutoASN1Integer number = MakeASN1Integer(serial);
    return RevokeSerialNumber(number.Get(), issuer, issuerKey, store, digest);
}

AutoX509CRL IndirectlyRevokeCertificate(X509* certificate, X509* issuer, EVP_PKEY* issuerKey, CRLStore& store,
                                        const EVP_MD* digest) {
    OpenSSLInitializer::Instance();
    EVP_PKEY* key = X509_get0_pubkey(issuer);
    const bool signedByIssuer = key != nullptr && certificate != nullptr && X509_verify(certificate, key) > 0;
    ERR_clear_error();
    if (!signedByIssuer) throw ExceptionPL("Cannot indirectly revoke this certificate.");
    return RevokeSerialNumber(X509_get0_serialNumber(certificate), issuer, issuerKey, store, digest);
}
