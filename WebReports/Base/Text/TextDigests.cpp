#include "WebReports/Base/Text/TextDigests.h"

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "WebReports/Base/Text/TextDigestsInternal.h"

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int HexValue(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    throw ExceptionPL("Unable to convert the hex as a character to a number...");
}

}  // namespace

std::string TextDigest(std::string_view text) {
    OpenSSLHash hash(GetSHA1Digest());
    hash.Begin();
    hash.Receive(ConstData(text));
    hash.End();
    return HexDigestToBase64(hash.GetHashValue().ToHex());
}

std::string SaltedTextDigest(std::string_view text, std::string_view salt) {
    std::string salted(text);
    salted += salt;
    return TextDigest(salted);
}

std::string HexDigestToBase64(std::string_view hex) {
    std::string result;
    std::size_t i = 0;
    for (; i + 3 <= hex.size(); i += 3) {
        const int a = HexValue(hex[i]);
        const int b = HexValue(hex[i + 1]);
        const int c = HexValue(hex[i + 2]);
        result += kBase64Alphabet[4 * a + b / 4];
        result += kBase64Alphabet[16 * (b % 4) + c];
    }
    if (i < hex.size()) result += kBase64Alphabet[4 * HexValue(hex[i])];
    return result;
}
