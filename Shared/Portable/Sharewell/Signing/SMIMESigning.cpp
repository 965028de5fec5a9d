#include "Sharewell/Signing/SMIMESigning.h"

#include <cerrno>
#include <cstdio>
#include <string_view>

#include <unistd.h>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/UniqueNames.h"
#include "Sharewell/OpenSSL/OpenSSLInitializer.h"
#include "Sharewell/OpenSSL/PrivateObjects.h"
#include "Sharewell/Pipeline/LineMaker.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/Settings/Configuration.h"
#include "Sharewell/Signing/CertificateBuilding.h"
#include "Sharewell/Signing/KeysAndBIOs.h"
#include "Sharewell/Signing/SMIMESigningInternal.h"
#include "Sharewell/Signing/SigningErrors.h"

namespace {

// Every step: a detached signature over the bytes as given, no S/MIME
// capabilities attribute, no line-end conversion when written.
constexpr int kSigningFlags = PKCS7_DETACHED | PKCS7_PARTIAL | PKCS7_BINARY | PKCS7_NOSMIMECAP;

bool EqualsIgnoringCase(ConstData a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const char x = a.begin[i];
        const char lower = (x >= 'A' && x <= 'Z') ? static_cast<char>(x - 'A' + 'a') : x;
        if (lower != b[i]) return false;
    }
    return true;
}

// The signed-data structure for the signer, its attributes and
// certificates, and the lists; made final over the data.
AutoPKCS7 MakeSignature(BIO* data, const SMIMESigner& signer, const AutoX509Stack* extra, ConstData* intendedSite,
                        const AutoX509CRLStack* lists) {
    OpenSSLInitializer::Instance();
    const int flags = kSigningFlags | (signer.suppressCertificates ? PKCS7_NOCERTS : 0);
    AutoPKCS7 message(PKCS7_sign(nullptr, nullptr, nullptr, nullptr, flags));
    if (!message) throw CreatePKCS7Failed();
    CheckCertificateMatchesKey(signer.certificate, signer.key);
    const EVP_MD* digest = signer.digest != nullptr ? signer.digest : EVP_sha1();
    PKCS7_SIGNER_INFO* info = PKCS7_sign_add_signer(message.Get(), signer.certificate, signer.key, digest, flags);
    if (info == nullptr) throw PKCS7AddSignerFailed();
    if (intendedSite != nullptr) {
        AutoASN1OctetString site = MakeASN1OctetString(*intendedSite);
        if (PKCS7_add_signed_attribute(info, GetPrivateObjectNID(PrivateObject::IntendedSite), V_ASN1_OCTET_STRING,
                                       site.Get()) != 1) {
            throw PKCS7AddSignedAttributeFailed();
        }
        site.Release();  // the attribute owns it now
    }
    if (!signer.suppressCertificates && extra != nullptr) {
        for (std::size_t i = 0; i < extra->Size(); ++i) {
            RequireToolSuccess<PKCS7AddCertificateFailed>(PKCS7_add_certificate(message.Get(), extra->At(i)));
        }
    }
    if (lists != nullptr) {
        for (std::size_t i = 0; i < lists->Size(); ++i) {
            RequireToolSuccess<PKCS7AddRevocationListFailed>(PKCS7_add_crl(message.Get(), lists->At(i)));
        }
    }
    RequireToolSuccess<PKCS7FinalFailed>(PKCS7_final(message.Get(), data, flags));
    return message;
}

void WriteDocument(BIO* out, PKCS7* message, BIO* data) {
    if (SMIME_write_PKCS7(out, message, data, kSigningFlags) != 1 || BIO_flush(out) != 1) throw WriteSMIMEFailed();
}

void CheckSignerHasKey(const SMIMESigner& signer) {
    if (signer.certificate == nullptr || X509_get0_pubkey(signer.certificate) == nullptr) {
        ERR_clear_error();
        throw ExceptionPL("Could not find public keys in signing certificate.");
    }
}

// Writes the document for the data into the output file: a new file beside
// it, flushed to the disk, renamed over it.
void WriteSignedFile(BIO* dataForDigest, BIO* dataForWrite, const FileLocation& output, const SMIMESigner& signer,
                     const AutoX509CRLStack* lists) {
    const AutoPKCS7 message = MakeSignature(dataForDigest, signer, signer.extraCertificates, nullptr, lists);
    const FileLocation partial(output.str() + "." + MakeUniqueLeafName("sig"));
    const std::string path = partial.GetSystemPath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) ThrowFileErrorFromErrno(errno, partial);
    bool written = false;
    {
        AutoBIO out(BIO_new_fp(file, BIO_NOCLOSE));
        try {
            if (!out) throw NewBIOFailed();
            WriteDocument(out.Get(), message.Get(), dataForWrite);
            written = std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
        } catch (...) {
            std::fclose(file);
            std::remove(path.c_str());
            throw;
        }
    }
    written = std::fclose(file) == 0 && written;
    if (!written) {
        std::remove(path.c_str());
        throw WriteSMIMEFailed();
    }
    try {
        MoveFileReplacing(partial, output);
    } catch (...) {
        std::remove(path.c_str());
        throw;
    }
}

AutoBIO OpenInput(const FileLocation& input) {
    OpenSSLInitializer::Instance();
    BIO* bio = BIO_new_file(input.GetSystemPath().c_str(), "rb");
    if (bio == nullptr) {
        const int error = errno;
        ERR_clear_error();
        ThrowFileErrorFromErrno(error, input);
    }
    return AutoBIO(bio);
}

}  // namespace

const EVP_MD* FindSigningDigest(ConstData name) {
    OpenSSLInitializer::Instance();
    if (EqualsIgnoringCase(name, "sha1")) return EVP_sha1();
    if (EqualsIgnoringCase(name, "sha256")) return EVP_sha256();
    return nullptr;
}

const EVP_MD* GetSigningDigest() {
    const ConfigurationString setting(1, "VNTAdmin", "Signing", "Digest", "sha1");
    const EVP_MD* digest = FindSigningDigest(ConstData(setting.GetText()));
    return digest != nullptr ? digest : EVP_sha1();
}

std::string CanonicalText(ConstData text) {
    std::string canonical;
    canonical.reserve(text.size() + text.size() / 16 + 2);
    StringReceiver collector(canonical);
    LineFlattener flattener(ConstData("\r\n"), collector);
    LineMaker lines(flattener);
    lines.Begin();
    lines.Receive(text);
    lines.End();
    return canonical;
}

std::string SignBytesSMIME(ConstData bytes, const SMIMESigner& signer, const AutoX509CRLStack* revocationLists) {
    AutoBIO data = NewMemBIO(bytes);
    const AutoPKCS7 message = MakeSignature(data.Get(), signer, signer.extraCertificates, nullptr, revocationLists);
    AutoBIO again = NewMemBIO(bytes);
    AutoBIO out = NewEmptyMemBIO();
    WriteDocument(out.Get(), message.Get(), again.Get());
    return ReadMemBIO(out.Get());
}

std::string SignTextSMIME(ConstData text, const SMIMESigner& signer, ConstData intendedSite) {
    CheckSignerHasKey(signer);
    OpenSSLInitializer::Instance();
    const std::string canonical = CanonicalText(text);
    AutoBIO data = NewMemBIO(ConstData(canonical));
    const AutoPKCS7 message = MakeSignature(data.Get(), signer, signer.extraCertificates, &intendedSite, nullptr);
    AutoBIO again = NewMemBIO(ConstData(canonical));
    AutoBIO out = NewEmptyMemBIO();
    WriteDocument(out.Get(), message.Get(), again.Get());
    return ReadMemBIO(out.Get());
}

void SignFileSMIME(const FileLocation& input, const FileLocation& output, const SMIMESigner& signer,
                   const AutoX509CRLStack* revocationLists) {
    AutoBIO forDigest = OpenInput(input);
    AutoBIO forWrite = OpenInput(input);
    WriteSignedFile(forDigest.Get(), forWrite.Get(), output, signer, revocationLists);
}

void SignLinesToFile(ConstData text, const FileLocation& output, const SMIMESigner& signer,
                     const AutoX509CRLStack* revocationLists) {
    const std::string canonical = CanonicalText(text);
    AutoBIO forDigest = NewMemBIO(ConstData(canonical));
    AutoBIO forWrite = NewMemBIO(ConstData(canonical));
    WriteSignedFile(forDigest.Get(), forWrite.Get(), output, signer, revocationLists);
}
