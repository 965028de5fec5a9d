/*
 * Joins encoded members into one DER set and splits such a set back into its members. Encoding
 * sorts the members, so the same members give the same bytes in whatever order they were passed;
 * splitting accepts only input that is filled exactly by the set.
 */
#include "Sharewell/OpenSSL/DERSet.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Lengths below 128 take one byte. Longer ones take a count byte and then the digits, highest
// first: 300 is 0x012C, collected as 2C 01 and written backwards as 82 01 2C.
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

// When one member is a prefix of the other, the shorter comes first. Equal members compare as not
// less, which std::sort requires.
bool SetOrderLess(const std::string& a, const std::string& b) {
    const std::size_t common = std::min(a.size(), b.size());
    const int order = std::memcmp(a.data(), b.data(), common);
    if (order != 0) return order < 0;
    return a.size() < b.size();
}

// Reads a tag and definite length at the position; the content must fit in
// what remains. Moves past the head; false when it is no such head.
bool ReadHead(const unsigned char*& position, const unsigned char* end, unsigned char tag, std::size_t& length) {
    if (end - position < 2 || *position != tag) return false;
    ++position;
    const unsigned char first = *position++;
    length = first;
    if (first & 0x80) {
        // The low seven bits count the length bytes that follow: 82 01 2C gives 2, then (1 << 8) |
        // 0x2C = 300. At most four are read, so the shifts cannot overflow a 32-bit size.
        const std::size_t count = first & 0x7F;
        // 0x80 would be the indefinite form, which DER does not allow.
        if (count == 0 || count > sizeof(std::uint32_t) || static_cast<std::size_t>(end - position) < count) {
            return false;
        }
        length = 0;
        for (std::size_t i = 0; i < count; ++i) length = (length << 8) | *position++;
    }
    return length <= static_cast<std::size_t>(end - position);
}

}  // namespace

// Each member must already be a complete encoding. Duplicates are kept, and no members give the
// tag followed by a zero length.
std::string EncodeDERSet(unsigned char tag, std::vector<std::string> members) {
    std::size_t total = 0;
    for (const std::string& member : members) total += member.size();
    std::sort(members.begin(), members.end(), SetOrderLess);
    std::string out;
    // Ten bytes cover the tag, the count byte and up to eight length digits.
    out.reserve(total + 10);
    out.push_back(static_cast<char>(tag));
    AppendLength(out, total);
    for (const std::string& member : members) out += member;
    return out;
}

bool SplitDERSet(ConstData bytes, unsigned char tag, unsigned char memberTag, std::vector<ConstData>& members) {
    members.clear();
    const unsigned char* position = bytes.bytes();
    const unsigned char* const end = position + bytes.size();
    std::size_t setLength = 0;
    // The length must match the rest exactly, so a single trailing byte makes the split fail.
    if (!ReadHead(position, end, tag, setLength) || setLength != static_cast<std::size_t>(end - position)) {
        return false;
    }
    while (position != end) {
        // Taken before ReadHead moves on, so the entry spans the member's tag and length as well
        // as its content.
        const unsigned char* member = position;
        std::size_t length = 0;
        if (!ReadHead(position, end, memberTag, length)) return false;
        position += length;
        members.emplace_back(member, static_cast<std::size_t>(position - member));
    }
    return true;
}
