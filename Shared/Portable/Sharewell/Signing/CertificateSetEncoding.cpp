#include "Sharewell/Signing/CertificateSetEncoding.h"

#include <vector>

#include <openssl/x509.h>

#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Files/ReplacementFile.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/OpenSSL/DEREncoding.h"
#include "Sharewell/OpenSSL/DERSet.h"
#include "Sharewell/Signing/CertificateSetEncodingInternal.h"
#include "Sharewell/Signing/SigningErrors.h"

namespace {

constexpr unsigned char kSetTag = 0xA1;       // [1] IMPLICIT SET OF
constexpr unsigned char kSequenceTag = 0x30;  // Certificate
// Most certificates encode in fewer bytes; larger ones move to the heap.
constexpr std::size_t kMemberStorage = 4096;

}  // namespace

std::string WriteX509Stack(const STACK_OF(X509) * certificates) {
    std::vector<std::string> members;
    const int count = certificates ? sk_X509_num(certificates) : 0;
    char storage[kMemberStorage];
    for (int i = 0; i < count; ++i) {
        GrowableByteBuffer der(MutableData(storage, sizeof storage));
        if (!AppendDER(der, sk_X509_value(certificates, i), i2d_X509)) throw WriteX509StackFailed();
        members.push_back(der.GetWritten().ToString());
    }
    return EncodeDERSet(kSetTag, std::move(members));
}

AutoX509Stack ReadX509Stack(ConstData bytes) {
    AutoX509Stack certificates;
    if (bytes.empty()) return certificates;
    std::vector<ConstData> members;
    if (!SplitDERSet(bytes, kSetTag, kSequenceTag, members)) throw ReadX509StackFailed();
    for (const ConstData& member : members) {
        const unsigned char* parse = member.bytes();
        AutoX509 certificate(d2i_X509(nullptr, &parse, static_cast<long>(member.size())));
        if (!certificate || parse != member.bytes() + member.size()) throw ReadX509StackFailed();
        certificates.Push(certificate);
    }
    return certificates;
}

AutoX509Stack ReadX509StackFile(const FileLocation& location) {
    return ReadX509Stack(ConstData(ReadFileToString(location)));
}

void WriteX509StackFile(const STACK_OF(X509) * certificates, const FileLocation& location) {
    ReplaceFileContents(location, ConstData(WriteX509Stack(certificates)));
}
