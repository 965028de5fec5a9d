/*
 * Turns a stack of revocation lists into one tagged DER set and back. Writing encodes the lists
 * one by one and leaves joining them to EncodeDERSet; reading splits the set into members first,
 * then has OpenSSL decode each.
 */
#include "Windows/RevocationStore/CRLSetEncoding.h"

#include <openssl/x509.h>

#include <vector>

#include "Sharewell/OpenSSL/DEREncoding.h"
#include "Sharewell/OpenSSL/DERSet.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"

namespace {

constexpr unsigned char kSetTag = 0xA1;       // [1] IMPLICIT SET OF
constexpr unsigned char kSequenceTag = 0x30;  // CertificateList
// Small lists encode in fewer bytes; larger ones move to the heap.
constexpr std::size_t kMemberStorage = 4096;

}  // namespace

std::string WriteX509CRLStack(const STACK_OF(X509_CRL) * lists) {
    std::vector<std::string> members;
    const int count = lists ? sk_X509_CRL_num(lists) : 0;
    char storage[kMemberStorage];
    for (int i = 0; i < count; ++i) {
        // The stack storage is used again for the next list, so each encoding is copied into
        // members before the buffer goes away.
        GrowableByteBuffer der(MutableData(storage, sizeof storage));
        if (!AppendDER(der, sk_X509_CRL_value(lists, i), i2d_X509_CRL)) ThrowOpenSSLFailure<WriteX509_CRLStackFailed>();
        members.push_back(der.GetWritten().ToString());
    }
    return EncodeDERSet(kSetTag, std::move(members));
}

AutoX509CRLStack ReadX509CRLStack(ConstData bytes) {
    AutoX509CRLStack lists;
    if (bytes.size() == 0) return lists;
    std::vector<ConstData> members;
    if (!SplitDERSet(bytes, kSetTag, kSequenceTag, members)) throw ReadX509_CRLStackFailed();
    for (const ConstData& member : members) {
        const unsigned char* parse = member.bytes();
        AutoX509CRL list(d2i_X509_CRL(nullptr, &parse, static_cast<long>(member.size())));
        // d2i moves parse past what it decoded: a 500-byte member whose list ends at byte 498 is
        // refused.
        if (!list || parse != member.bytes() + member.size()) ThrowOpenSSLFailure<ReadX509_CRLStackFailed>();
        lists.Push(list);
    }
    return lists;
}
