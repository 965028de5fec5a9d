#include "Sharewell/Signing/CertificateBuilding.h"

#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include "Sharewell/OpenSSL/DEREncoding.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/OpenSSL/OpenSSLInitializer.h"
#include "Sharewell/OpenSSL/PrivateObjects.h"
#include "Sharewell/Signing/CertificateBuildingInternal.h"
#include "Sharewell/Signing/SigningErrors.h"

AutoX509 CreateX509() {
    OpenSSLInitializer::Instance();
    X509* certificate = X509_new();
    if (certificate == nullptr) ThrowOpenSSLFailure<CreateX509Failed>();
    return AutoX509(certificate);
}

AutoX509Name CreateX509Name() { return AutoX509Name(RequireToolPointer<CreateX509_NAME_Failed>(X509_NAME_new())); }

AutoASN1Integer NewASN1Integer() {
    return AutoASN1Integer(RequireToolPointer<NewASN1IntegerFailed>(ASN1_INTEGER_new()));
}

AutoASN1BitString NewASN1BitString() {
    return AutoASN1BitString(RequireToolPointer<NewASN1BitStringFailed>(ASN1_BIT_STRING_new()));
}

AutoASN1OctetString NewASN1OctetString() {
    return AutoASN1OctetString(RequireToolPointer<NewASN1OctetStringFailed>(ASN1_OCTET_STRING_new()));
}

AutoASN1Time NewASN1UTCTimeNow() {
    return AutoASN1Time(RequireToolPointer<NewASN1UTCTimeNowFailed>(X509_gmtime_adj(nullptr, 0)));
}

AutoASN1Time NewASN1UTCTime(long offsetSeconds) {
    return AutoASN1Time(RequireToolPointer<NewASN1UTCTimeFailed>(X509_gmtime_adj(nullptr, offsetSeconds)));
}

AutoASN1Integer MakeASN1Integer(std::int32_t value) {
    AutoASN1Integer number = NewASN1Integer();
    RequireToolSuccess<ASN1IntegerSetFailed>(ASN1_INTEGER_set(number.Get(), value));
    return number;
}

AutoASN1Integer MakeRandomSerialNumber() {
    OpenSSLInitializer::Instance();
    std::uint32_t value = 0;
    while (value == 0) {
        unsigned char bytes[4];
        RequireToolSuccess<ASN1IntegerSetFailed>(RAND_bytes(bytes, sizeof bytes));
        value = ((std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
                 bytes[3]) &
                0x7FFFFFFFu;
    }
    return MakeASN1Integer(static_cast<std::int32_t>(value));
}

void ASN1BitStringSetBit(ASN1_BIT_STRING* bits, int number, int value) {
    RequireToolSuccess<ASN1BitStringSetBitFailed>(ASN1_BIT_STRING_set_bit(bits, number, value));
}

void ASN1OctetStringSet(ASN1_OCTET_STRING* octets, ConstData bytes) {
    RequireToolSuccess<ASN1OctetStringSetFailed>(
        ASN1_OCTET_STRING_set(octets, bytes.bytes(), static_cast<int>(bytes.size())));
}

AutoASN1OctetString MakeASN1OctetString(ConstData bytes) {
    AutoASN1OctetString octets = NewASN1OctetString();
    ASN1OctetStringSet(octets.Get(), bytes);
    return octets;
}

void SetX509Version(X509* certificate, long version) {
    RequireToolSuccess<SetX509Version_Failed>(X509_set_version(certificate, version));
}

void SetX509SerialNumber(X509* certificate, const ASN1_INTEGER* serial) {
    RequireToolSuccess<SetX509SerialNumber_Failed>(
        X509_set_serialNumber(certificate, const_cast<ASN1_INTEGER*>(serial)));
}

void SetX509SubjectName(X509* certificate, const X509_NAME* name) {
    RequireToolSuccess<SetX509SubjectName_Failed>(X509_set_subject_name(certificate, name));
}

void SetX509NotBefore(X509* certificate, const ASN1_TIME* time) {
    RequireToolSuccess<SetX509NotBefore_Failed>(X509_set1_notBefore(certificate, time));
}

void SetX509NotAfter(X509* certificate, const ASN1_TIME* time) {
    RequireToolSuccess<SetX509NotAfter_Failed>(X509_set1_notAfter(certificate, time));
}

void SetX509PublicKey(X509* certificate, EVP_PKEY* key) {
    RequireToolSuccess<SetX509PublicKey_Failed>(X509_set_pubkey(certificate, key));
}

void AddCertificateExtension(X509* certificate, X509_EXTENSION* extension) {
    RequireToolSuccess<AddCertificateExtension_Failed>(X509_add_ext(certificate, extension, -1));
}

void SignX509(X509* certificate, EVP_PKEY* key, const EVP_MD* digest) {
    RequireToolSuccess<SignX509_Failed>(X509_sign(certificate, key, digest));
}

void CheckCertificateMatchesKey(X509* certificate, EVP_PKEY* key) {
    RequireToolSuccess<CertificateDoesNotMatchPrivateKey>(X509_check_private_key(certificate, key));
}

void AddX509NameEntry(X509_NAME* name, int nid, ConstData bytes) {
    RequireToolSuccess<AddX509_NAME_Entry_Failed>(
        X509_NAME_add_entry_by_NID(name, nid, MBSTRING_ASC, bytes.bytes(), static_cast<int>(bytes.size()), -1, 0));
}

AutoX509Extension MakeX509Extension(int nid, bool critical, void* value) {
    return AutoX509Extension(
        RequireToolPointer<MakeX509Extension_Failed>(X509V3_EXT_i2d(nid, critical ? 1 : 0, value)));
}

AutoX509Extension MakeConfiguredExtension(int nid, const char* value, X509* issuer, X509* subject) {
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, subject, nullptr, nullptr, 0);
    return AutoX509Extension(
        RequireToolPointer<MakeX509Extension_Failed>(X509V3_EXT_conf_nid(nullptr, &context, nid, value)));
}

AutoX509Extension MakeKeyUsageExtension(std::uint32_t mask) {
    AutoASN1BitString bits = NewASN1BitString();
    for (int n = 31; n >= 0; --n) {
        if ((mask >> n) & 1u) ASN1BitStringSetBit(bits.Get(), n, 1);
    }
    return MakeX509Extension(NID_key_usage, true, bits.Get());
}

AutoX509Extension MakeOctetStringExtension(int nid, ConstData bytes) {
    AutoASN1OctetString octets = MakeASN1OctetString(bytes);
    // Encoded by hand: a private NID has no value type OpenSSL knows.
    char storage[256];
    GrowableByteBuffer der(MutableData(storage, sizeof storage));
    if (!AppendDER(der, octets.Get(), i2d_ASN1_OCTET_STRING)) throw MakeX509Extension_Failed();
    AutoASN1OctetString value = NewASN1OctetString();
    const ConstData encoding = der.GetWritten();
    if (ASN1_OCTET_STRING_set(value.Get(), encoding.bytes(), static_cast<int>(encoding.size())) <= 0)
        throw MakeX509Extension_Failed();
    return AutoX509Extension(
        RequireToolPointer<MakeX509Extension_Failed>(X509_EXTENSION_create_by_NID(nullptr, nid, 0, value.Get())));
}

AutoAuthorityKeyID MakeAuthorityKeyID(X509* issuer) {
    X509_check_purpose(issuer, -1, 0);
    const ASN1_OCTET_STRING* keyID = X509_get0_subject_key_id(issuer);
    if (keyID == nullptr) throw MakeAuthorityKeyID_Failed();
    AutoAuthorityKeyID identifier(RequireToolPointer<NewAuthorityKeyID_Failed>(AUTHORITY_KEYID_new()));
    identifier.Get()->keyid = ASN1_OCTET_STRING_dup(keyID);
    if (identifier.Get()->keyid == nullptr) throw MakeAuthorityKeyID_Failed();
    return identifier;
}

AutoX509Extension MakeAuthorityKeyIDExtension(AUTHORITY_KEYID* identifier) {
    return MakeX509Extension(NID_authority_key_identifier, false, identifier);
}
