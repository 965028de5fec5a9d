#include "Sharewell/OpenSSL/TestPKI.h"

#include <stdexcept>

#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include "Sharewell/OpenSSL/OpenSSLInitializer.h"

namespace {

void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test PKI: ") + what);
}

void AddNameEntry(X509_NAME* name, int nid, const std::string& value) {
    Check(X509_NAME_add_entry_by_NID(name, nid, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(value.c_str()),
                                     -1, -1, 0) == 1,
          "name entry");
}

void SetSerial(X509* certificate, const std::string& hex) {
    BIGNUM* number = nullptr;
    Check(BN_hex2bn(&number, hex.c_str()) > 0, "serial");
    ASN1_INTEGER* serial = BN_to_ASN1_INTEGER(number, nullptr);
    BN_free(number);
    Check(serial != nullptr && X509_set_serialNumber(certificate, serial) == 1, "set serial");
    ASN1_INTEGER_free(serial);
}

void AddExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    Check(extension != nullptr && X509_add_ext(certificate, extension, -1) == 1, "extension");
    X509_EXTENSION_free(extension);
}

X509_EXTENSION* MakeOctetExtension(int nid, const std::string& value) {
    ASN1_OCTET_STRING* octets = ASN1_OCTET_STRING_new();
    Check(octets != nullptr && ASN1_OCTET_STRING_set(octets, reinterpret_cast<const unsigned char*>(value.data()),
                                                     static_cast<int>(value.size())) == 1,
          "octets");
    unsigned char* der = nullptr;
    const int length = i2d_ASN1_OCTET_STRING(octets, &der);
    ASN1_OCTET_STRING_free(octets);
    Check(length > 0, "octets der");
    ASN1_OCTET_STRING* wrapped = ASN1_OCTET_STRING_new();
    ASN1_OCTET_STRING_set(wrapped, der, length);
    OPENSSL_free(der);
    X509_EXTENSION* extension = X509_EXTENSION_create_by_NID(nullptr, nid, 0, wrapped);
    ASN1_OCTET_STRING_free(wrapped);
    Check(extension != nullptr, "private extension");
    return extension;
}

std::string BioText(BIO* bio) {
    char* data = nullptr;
    const long length = BIO_ctrl(bio, BIO_CTRL_INFO, 0, &data);
    return std::string(data, static_cast<std::size_t>(length));
}

}  // namespace

AutoEVPKey MakeTestKey() {
    OpenSSLInitializer::Instance();
    AutoEVPKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    Check(static_cast<bool>(key), "EC key");
    return key;
}

AutoEVPKey MakeTestRSAKey() {
    OpenSSLInitializer::Instance();
    AutoEVPKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<std::size_t>(2048)));
    Check(static_cast<bool>(key), "RSA key");
    return key;
}

TestIdentity MakeTestIdentityWithKey(const CertificateFields& fields, AutoEVPKey key, const TestIdentity* issuer) {
    OpenSSLInitializer::Instance();
    TestIdentity identity;
    identity.key = std::move(key);
    AutoX509 certificate(X509_new());
    X509* x = certificate.Get();
    Check(x != nullptr && X509_set_version(x, 2) == 1, "version");
    SetSerial(x, fields.serialHex);
    X509_gmtime_adj(X509_getm_notBefore(x), fields.notBefore);
    X509_gmtime_adj(X509_getm_notAfter(x), fields.notAfter);
    X509_NAME* subject = X509_get_subject_name(x);
    if (!fields.organization.empty()) AddNameEntry(subject, NID_organizationName, fields.organization);
    if (!fields.email.empty()) AddNameEntry(subject, NID_pkcs9_emailAddress, fields.email);
    for (const std::string& value : fields.nameAttributes) AddNameEntry(subject, NID_name, value);
    if (!fields.commonName.empty()) AddNameEntry(subject, NID_commonName, fields.commonName);
    X509* issuerCertificate = issuer != nullptr ? issuer->certificate.Get() : x;
    Check(X509_set_issuer_name(x, X509_get_subject_name(issuerCertificate)) == 1, "issuer");
    Check(X509_set_pubkey(x, identity.key.Get()) == 1, "public key");
    AddExtension(x, issuerCertificate, NID_basic_constraints, fields.isCA ? "critical,CA:TRUE" : "CA:FALSE");
    AddExtension(x, issuerCertificate, NID_subject_key_identifier, "hash");
    if (issuer != nullptr) AddExtension(x, issuerCertificate, NID_authority_key_identifier, "keyid:always");
    for (const auto& [object, value] : fields.privateExtensions) {
        X509_EXTENSION* extension = MakeOctetExtension(GetPrivateObjectNID(object), value);
        Check(X509_add_ext(x, extension, -1) == 1, "add private extension");
        X509_EXTENSION_free(extension);
    }
    EVP_PKEY* signingKey = issuer != nullptr ? issuer->key.Get() : identity.key.Get();
    Check(X509_sign(x, signingKey, EVP_sha256()) > 0, "sign certificate");
    identity.certificate = std::move(certificate);
    return identity;
}

TestIdentity MakeTestIdentity(const CertificateFields& fields, const TestIdentity* issuer, bool rsa) {
    return MakeTestIdentityWithKey(fields, rsa ? MakeTestRSAKey() : MakeTestKey(), issuer);
}

AutoX509CRL MakeTestCRL(const TestIdentity& issuer, const std::vector<std::string>& revokedSerialsHex,
                        long lastUpdateOffset, const std::string& indirectValue) {
    AutoX509CRL list(X509_CRL_new());
    X509_CRL* crl = list.Get();
    Check(crl != nullptr && X509_CRL_set_version(crl, 1) == 1, "crl version");
    Check(X509_CRL_set_issuer_name(crl, X509_get_subject_name(issuer.certificate.Get())) == 1, "crl issuer");
    ASN1_TIME* last = X509_time_adj_ex(nullptr, 0, lastUpdateOffset, nullptr);
    ASN1_TIME* next = X509_time_adj_ex(nullptr, 30, lastUpdateOffset, nullptr);
    X509_CRL_set1_lastUpdate(crl, last);
    X509_CRL_set1_nextUpdate(crl, next);
    for (const std::string& hex : revokedSerialsHex) {
        X509_REVOKED* entry = X509_REVOKED_new();
        BIGNUM* number = nullptr;
        Check(BN_hex2bn(&number, hex.c_str()) > 0, "revoked serial");
        ASN1_INTEGER* serial = BN_to_ASN1_INTEGER(number, nullptr);
        BN_free(number);
        X509_REVOKED_set_serialNumber(entry, serial);
        X509_REVOKED_set_revocationDate(entry, last);
        ASN1_INTEGER_free(serial);
        Check(X509_CRL_add0_revoked(crl, entry) == 1, "add revoked");
    }
    ASN1_TIME_free(last);
    ASN1_TIME_free(next);
    if (!indirectValue.empty()) {
        X509_EXTENSION* extension =
            MakeOctetExtension(GetPrivateObjectNID(PrivateObject::IndirectRevocationList), indirectValue);
        Check(X509_CRL_add_ext(crl, extension, -1) == 1, "crl extension");
        X509_EXTENSION_free(extension);
    }
    X509_CRL_sort(crl);
    Check(X509_CRL_sign(crl, issuer.key.Get(), EVP_sha256()) > 0, "sign crl");
    return list;
}

std::string SignTestMessageBy(ConstData content, const std::vector<const TestIdentity*>& signers,
                              const SignOptions& options) {
    OpenSSLInitializer::Instance();
    const int flags = PKCS7_DETACHED | PKCS7_PARTIAL | (options.noCertificates ? PKCS7_NOCERTS : 0);
    PKCS7* message = PKCS7_sign(nullptr, nullptr, nullptr, nullptr, flags);
    Check(message != nullptr, "pkcs7");
    const EVP_MD* digest = options.digest != nullptr ? options.digest : EVP_sha256();
    for (const TestIdentity* signer : signers) {
        Check(PKCS7_sign_add_signer(message, signer->certificate.Get(), signer->key.Get(), digest, flags) != nullptr,
              "add signer");
    }
    for (X509* certificate : options.extraCertificates) PKCS7_add_certificate(message, certificate);
    for (X509_CRL* list : options.lists) PKCS7_add_crl(message, list);
    BIO* data = BIO_new_mem_buf(content.begin, static_cast<int>(content.size()));
    Check(PKCS7_final(message, data, flags) == 1, "final");
    BIO_free(data);
    data = BIO_new_mem_buf(content.begin, static_cast<int>(content.size()));
    BIO* out = BIO_new(BIO_s_mem());
    Check(SMIME_write_PKCS7(out, message, data, flags) == 1, "smime write");
    std::string text = BioText(out);
    BIO_free(out);
    BIO_free(data);
    PKCS7_free(message);
    return text;
}

std::string SignTestMessage(ConstData content, const TestIdentity& signer, const SignOptions& options) {
    return SignTestMessageBy(content, {&signer}, options);
}

std::string KeyToPEM(const EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    Check(PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "key pem");
    std::string text = BioText(bio);
    BIO_free(bio);
    return text;
}

std::string CertificateToPEM(const X509* certificate) {
    BIO* bio = BIO_new(BIO_s_mem());
    Check(PEM_write_bio_X509(bio, certificate) == 1, "certificate pem");
    std::string text = BioText(bio);
    BIO_free(bio);
    return text;
}

std::string CRLToPEM(const X509_CRL* list) {
    BIO* bio = BIO_new(BIO_s_mem());
    Check(PEM_write_bio_X509_CRL(bio, list) == 1, "crl pem");
    std::string text = BioText(bio);
    BIO_free(bio);
    return text;
}

TestHierarchy TestHierarchy::Make(const std::string& prefix, const std::string& gatherURL) {
    TestHierarchy hierarchy;
    CertificateFields root;
    root.commonName = prefix + " Root";
    root.isCA = true;
    hierarchy.root = MakeTestIdentity(root, nullptr);
    CertificateFields authority;
    authority.commonName = prefix + " License Authority";
    authority.isCA = true;
    authority.serialHex = "2";
    hierarchy.authority = MakeTestIdentity(authority, &hierarchy.root);
    CertificateFields site;
    site.commonName = prefix + " Site";
    site.organization = prefix + " Organization";
    site.email = "admin@example.com";
    site.nameAttributes = {"GatherURL:" + gatherURL, "Server:server"};
    site.isCA = true;
    site.serialHex = "3039";  // 12345
    hierarchy.site = MakeTestIdentity(site, &hierarchy.authority);
    return hierarchy;
}

TestIdentity TestHierarchy::MakeOperator(const std::string& serialHex, const std::string& type) const {
    CertificateFields fields;
    fields.commonName = "Operator " + serialHex;
    fields.nameAttributes = {"Type:" + type};
    fields.serialHex = serialHex;
    return MakeTestIdentity(fields, &site);
}

TestIdentity TestHierarchy::MakeAdministrator(const std::string& serialHex) const {
    return MakeOperator(serialHex, "Administrator");
}
