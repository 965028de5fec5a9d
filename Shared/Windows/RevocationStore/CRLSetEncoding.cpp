#include "Windows/RevocationStore/CRLSetEncoding.h"

#include <openssl/x509.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Sharewell/OpenSSL/OpenSSLErrors.h"

namespace {

constexpr unsigned char kSetTag = 0xA1;       // [1] IMPLICIT SET OF
constexpr unsigned char kSequenceTag = 0x30;  // CertificateList

void AppendLength(std::string& out, std::size_t length) {
    if (length < 0x80) {
        out.push_back(static_cast<char>(length));
        return;
    }
    unsigned char digits[sizeof(std::size_t)];
    std::size_t count = 0;
    for (std::size_t rest = length; rest != 0; rest >>= 8) digits[count++] = static_cast<unsigned char>(rest & 0xFF);
    out.push_back(static_cast<char>(0x80 | count));
    while (count > 0) out.push_back(static_cast<char>(digits[--count]));
}

// DER order of the members of a SET OF: byte order over the common length,
// then the shorter first.
bool SetOrderLess(const std::string& a, const std::string& b) {
    const std::size_t common = std::min(a.size(), b.size());
    const int order = std::memcmp(a.data(), b.data(), common);
    if (order != 0) return order < 0;
    return a.size() < b.size();
}

// Reads a tag and definite length at the position; the content must fit in
// the bytes that remain. Returns the content length and moves past the head.
std::size_t ReadHead(const unsigned char*& position, const unsigned char* end, unsigned char tag) {
    if (end - position < 2 || *position != tag) throw ReadX509_CRLStackFailed();
    ++position;
    const unsigned char first = *position++;
    std::size_t length = first;
    if (first & 0x80) {
        const std::size_t count = first & 0x7F;
        // 0x80 would be the indefinite form, which DER does not allow.
        if (count == 0 || count > sizeof(std::uint32_t) || static_cast<std::size_t>(end - position) < count) {
            throw ReadX509_CRLStackFailed();
        }
        length = 0;
        for (std::size_t i = 0; i < count; ++i) length = (length << 8) | *position++;
    }
    if (length > static_cast<std::size_t>(end - position)) throw ReadX509_CRLStackFailed();
    return length;
}

}  // namespace

std::string WriteX509CRLStack(const STACK_OF(X509_CRL) * lists) {
    std::vector<std::string> members;
    std::size_t total = 0;
    const int count = lists ? sk_X509_CRL_num(lists) : 0;
    for (int i = 0; i < count; ++i) {
        unsigned char* der = nullptr;
        const int length = i2d_X509_CRL(sk_X509_CRL_value(lists, i), &der);
        if (length <= 0) ThrowOpenSSLFailure<WriteX509_CRLStackFailed>();
        members.emplace_back(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length));
        OPENSSL_free(der);
        total += members.back().size();
    }
    std::sort(members.begin(), members.end(), SetOrderLess);
    std::string out;
    out.reserve(total + 10);
    out.push_back(static_cast<char>(kSetTag));
    AppendLength(out, total);
    for (const std::string& member : members) out += member;
    return out;
}

AutoX509CRLStack ReadX509CRLStack(ConstData bytes) {
    AutoX509CRLStack lists;
    if (bytes.size() == 0) return lists;
    const unsigned char* position = reinterpret_cast<const unsigned char*>(bytes.begin);
    const unsigned char* const end = position + bytes.size();
    const std::size_t setLength = ReadHead(position, end, kSetTag);
    if (setLength != static_cast<std::size_t>(end - position)) throw ReadX509_CRLStackFailed();
    while (position != end) {
        const unsigned char* member = position;
        const std::size_t length = ReadHead(position, end, kSequenceTag);
        const unsigned char* const memberEnd = position + length;
        const unsigned char* parse = member;
        AutoX509CRL list(d2i_X509_CRL(nullptr, &parse, static_cast<long>(memberEnd - member)));
        if (!list || parse != memberEnd) ThrowOpenSSLFailure<ReadX509_CRLStackFailed>();
        lists.Push(list);
        position = memberEnd;
    }
    return lists;
}
