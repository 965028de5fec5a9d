/*
 * Reads certificates from DER, base64, PEM text and files, writes them back, and extracts the
 * serial number, fingerprint, key and subject texts that other code decides on. The readers all
 * end in CreateX509FromDER or ReadX509PEMText, and the file readers turn their failures into
 * ReadX509FileFailed. The administrator checks rest on one path: collect the subject's name
 * attributes, take the first with the prefix, and compare the rest. Functions that tolerate an
 * OpenSSL failure clear its error queue before they return.
 */
#include "Sharewell/OpenSSL/Certificates.h"

#include <openssl/asn1.h>
#include <openssl/pem.h>

#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/OpenSSL/CertificatesInternal.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/OpenSSL/OpenSSLInitializer.h"
#include "Sharewell/Pipeline/Base64Decoder.h"

namespace {

// The UTF-8 text of a name entry's value.
std::string EntryText(const X509_NAME_ENTRY* entry) {
    const ASN1_STRING* data = X509_NAME_ENTRY_get_data(entry);
    unsigned char* utf8 = nullptr;
    // OpenSSL allocates the UTF-8 buffer, which is copied and then released with OPENSSL_free. A
    // negative length means that the conversion failed.
    const int length = ASN1_STRING_to_UTF8(&utf8, data);
    if (length < 0) ThrowOpenSSLFailure<ReadCertificateNameFailed>();
    std::string text(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(length));
    OPENSSL_free(utf8);
    return text;
}

bool StartsWith(const std::string& text, ConstData prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix.begin, prefix.size()) == 0;
}

// The text after "Type:" of the first typed name attribute; false when the
// certificate has none.
bool FindCertificateType(const X509* certificate, std::string& type) {
    return FindCertificateNameAttribute(certificate, "Type:", type);
}

}  // namespace

AutoX509 CreateX509FromDER(ConstData der) {
    OpenSSLInitializer::Instance();
    const unsigned char* cursor = der.bytes();
    X509* certificate = d2i_X509(nullptr, &cursor, static_cast<long>(der.size()));
    // The holder takes ownership before the check, so a certificate followed by extra bytes is
    // freed when the exception is thrown.
    AutoX509 held(certificate);
    // d2i_X509 moves the cursor just past what it parsed. With one byte appended to a valid
    // encoding, the cursor stops one short of the end and the input is refused.
    if (!held || cursor != der.bytes() + der.size()) ThrowOpenSSLFailure<CreateX509Failed>();
    return held;
}

// The decoded string is a temporary that lives until CreateX509FromDER has returned, so the view
// of it stays valid during parsing.
AutoX509 CreateX509FromBase64(ConstData text) { return CreateX509FromDER(Base64DecodeToString(text)); }

AutoX509Stack ReadX509PEMText(ConstData text) {
    OpenSSLInitializer::Instance();
    AutoX509Stack certificates;
    // The BIO reads the caller's bytes in place without copying them, so the text must stay alive
    // until this function returns.
    BIO* bio = BIO_new_mem_buf(text.begin, static_cast<int>(text.size()));
    if (bio == nullptr) ThrowOpenSSLFailure<CreateBIOFailed>();
    AutoBIO held(bio);
    // Text before a BEGIN line is skipped. A block that cannot be read ends the loop just like the
    // end of the text, and the certificates read before it are still returned.
    while (X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        AutoX509 owned(certificate);
        certificates.Push(owned);
    }
    // Reading stops at the end of the text with a "no start line" entry.
    ClearOpenSSLErrors();
    return certificates;
}

AutoX509Stack ReadX509FileCertificates(const FileLocation& location) {
    std::string bytes;
    try {
        bytes = ReadFileToString(location);
    } catch (const FileIOError&) {
        throw ReadX509FileFailed();
    }
    AutoX509Stack certificates = ReadX509PEMText(bytes);
    // DER is tried only when the PEM reader found nothing, so one function serves both kinds of
    // file. A DER failure is translated as well, which leaves callers a single exception type to
    // catch.
    if (certificates.IsEmpty()) {
        try {
            certificates.Push(CreateX509FromDER(bytes));
        } catch (const CreateX509Failed&) {
            throw ReadX509FileFailed();
        }
    }
    return certificates;
}

// Accepts PEM only: a DER file, which ReadX509FileCertificates would read, fails here.
AutoX509 ReadX509File(const FileLocation& location) {
    std::string bytes;
    try {
        bytes = ReadFileToString(location);
    } catch (const FileIOError&) {
        throw ReadX509FileFailed();
    }
    AutoX509Stack certificates = ReadX509PEMText(bytes);
    if (certificates.IsEmpty()) throw ReadX509FileFailed();
    // The stack is destroyed on return, so the result has to hold the certificate in its own
    // right.
    return AutoX509::Share(certificates.At(0));
}

std::string EncodeX509DER(const X509* certificate) {
    const int length = i2d_X509(certificate, nullptr);
    if (length <= 0) ThrowOpenSSLFailure<EncodeX509Failed>();
    std::string der(static_cast<std::size_t>(length), '\0');
    unsigned char* cursor = reinterpret_cast<unsigned char*>(der.data());
    // The first call, with a null target, only measures. This one writes and advances the pointer
    // it is given, which is why it gets a separate cursor rather than the start of the string.
    if (i2d_X509(certificate, &cursor) != length) ThrowOpenSSLFailure<EncodeX509Failed>();
    return der;
}

std::string EncodeX509PEM(const X509* certificate) {
    BIO* bio = BIO_new(BIO_s_mem());
    if (bio == nullptr) ThrowOpenSSLFailure<CreateBIOFailed>();
    AutoBIO held(bio);
    if (PEM_write_bio_X509(bio, certificate) <= 0) ThrowOpenSSLFailure<EncodeX509Failed>();
    char* data = nullptr;
    // The pointer returned leads into the BIO's own memory, so the text is copied out before the
    // holder frees the BIO.
    const long length = BIO_ctrl(bio, BIO_CTRL_INFO, 0, &data);
    return std::string(data, static_cast<std::size_t>(length));
}

void SetX509IssuerName(X509* certificate, const X509_NAME* name) {
    RequireOpenSSLSuccess<SetX509IssuerName_Failed>(X509_set_issuer_name(certificate, name));
}

// The name with fewer entries sorts first. For equal counts the first differing entry decides, by
// attribute type and then by value, so the same attributes in another order compare as different.
// Values are compared as stored, so letter case matters.
int CompareCertificateNames(const X509_NAME* a, const X509_NAME* b) {
    const int count = X509_NAME_entry_count(a);
    if (count != X509_NAME_entry_count(b)) return count < X509_NAME_entry_count(b) ? -1 : 1;
    for (int i = 0; i < count; ++i) {
        const X509_NAME_ENTRY* x = X509_NAME_get_entry(a, i);
        const X509_NAME_ENTRY* y = X509_NAME_get_entry(b, i);
        const int objects = OBJ_cmp(X509_NAME_ENTRY_get_object(x), X509_NAME_ENTRY_get_object(y));
        if (objects != 0) return objects;
        const int values = ASN1_STRING_cmp(X509_NAME_ENTRY_get_data(x), X509_NAME_ENTRY_get_data(y));
        if (values != 0) return values;
    }
    return 0;
}

std::uint32_t GetCertificateSerialNumber(const X509* certificate) {
    if (certificate == nullptr) return 0;
    const ASN1_INTEGER* serial = X509_get0_serialNumber(certificate);
    std::uint64_t value = 0;
    // Refuses negative values and values beyond 64 bits.
    if (serial == nullptr || ASN1_INTEGER_get_uint64(&value, serial) <= 0) {
        ClearOpenSSLErrors();
        return 0;
    }
    // 0xFFFFFFFF is kept and 0x100000000 becomes 0 instead of being cut to its low 32 bits. A
    // result of 0 thus stands for no usable serial number.
    return value <= 0xFFFFFFFFu ? static_cast<std::uint32_t>(value) : 0;
}

// Throws DigestFailed for a null certificate, where GetCertificateSerialNumber returns 0.
HashValue GetCertificateSHA1Hash(const X509* certificate) {
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (certificate == nullptr || X509_digest(certificate, GetSHA1Digest(), value, &length) <= 0) {
        ThrowOpenSSLFailure<DigestFailed>();
    }
    return HashValue(ConstData(value, length));
}

bool CertificatesSharePublicKey(const X509* a, const X509* b) {
    if (a == nullptr || b == nullptr) return false;
    const EVP_PKEY* x = X509_get0_pubkey(a);
    const EVP_PKEY* y = X509_get0_pubkey(b);
    const bool same = x != nullptr && y != nullptr && EVP_PKEY_eq(x, y) == 1;
    // A key that cannot be decoded or compared counts as not shared, and its error entries are
    // dropped.
    ClearOpenSSLErrors();
    return same;
}

bool SameCertificate(const X509* a, const X509* b) { return a != nullptr && b != nullptr && X509_cmp(a, b) == 0; }

std::string CertificateSubjectEntry(const X509* certificate, int nid) {
    if (certificate == nullptr) return std::string();
    const X509_NAME* subject = X509_get_subject_name(certificate);
    const int index = X509_NAME_get_index_by_NID(subject, nid, -1);
    if (index < 0) return std::string();
    return EntryText(X509_NAME_get_entry(subject, index));
}

std::vector<std::string> CertificateNameAttributes(const X509* certificate) {
    std::vector<std::string> values;
    if (certificate == nullptr) return values;
    const X509_NAME* subject = X509_get_subject_name(certificate);
    // Passing the last index resumes the search after it, which yields repeated attributes in
    // subject order.
    for (int index = X509_NAME_get_index_by_NID(subject, kCertificateNameAttributeNID, -1); index >= 0;
         index = X509_NAME_get_index_by_NID(subject, kCertificateNameAttributeNID, index)) {
        values.push_back(EntryText(X509_NAME_get_entry(subject, index)));
    }
    return values;
}

// Clears the value first, so it is empty when nothing matches. The returned flag tells a missing
// attribute from one that ends right after the prefix, such as "Type:".
bool FindCertificateNameAttribute(const X509* certificate, ConstData prefix, std::string& value) {
    value.clear();
    for (const std::string& attribute : CertificateNameAttributes(certificate)) {
        if (StartsWith(attribute, prefix)) {
            value = attribute.substr(prefix.size());
            return true;
        }
    }
    return false;
}

std::string CertificateNameAttribute(const X509* certificate, ConstData prefix) {
    std::string value;
    FindCertificateNameAttribute(certificate, prefix, value);
    return value;
}

// Differs from IsAdministratorCertificate in one case: a bare "Type:" attribute is typed with an
// empty text, so it fails here and passes there.
bool IsUntypedOrAdministratorCertificate(const X509* certificate) {
    std::string type;
    return !FindCertificateType(certificate, type) || type == "Administrator";
}

bool IsAdministratorCertificate(const X509* certificate) {
    std::string type;
    return !FindCertificateType(certificate, type) || type.empty() || type == "Administrator";
}

std::string DescribeCertificate(const X509* certificate) {
    if (certificate == nullptr) return "(no certificate)";
    std::string text = "\"" + CertificateCommonName(certificate) + "\"";
    text += " serial " + std::to_string(GetCertificateSerialNumber(certificate));
    text += " sha1 " + GetCertificateSHA1Hash(certificate).ToHex();
    return text;
}
