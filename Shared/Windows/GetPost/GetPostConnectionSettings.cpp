#include "Windows/GetPost/GetPostConnectionSettings.h"

#include <cstring>
#include <string>

#include "Sharewell/Base/TextCompare.h"

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool StartsIgnoringCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix) {
        if (!*text || AsciiLower(*text) != AsciiLower(*prefix)) return false;
    }
    return true;
}

// Base64 with the standard alphabet and no "=" padding: (4n + 2) / 3 characters.
std::string EncodeBase64Unpadded(const std::string& input) {
    std::string out;
    const auto* bytes = reinterpret_cast<const unsigned char*>(input.data());
    const std::size_t n = input.size();
    for (std::size_t i = 0; i < n; i += 3) {
        const unsigned b0 = bytes[i];
        const unsigned b1 = i + 1 < n ? bytes[i + 1] : 0;
        const unsigned b2 = i + 2 < n ? bytes[i + 2] : 0;
        out += kBase64Alphabet[b0 >> 2];
        out += kBase64Alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        if (i + 1 < n) out += kBase64Alphabet[((b1 & 15) << 2) | (b2 >> 6)];
        if (i + 2 < n) out += kBase64Alphabet[b2 & 63];
    }
    return out;
}

}  // namespace

void CopyTextCut(char* buffer, int size, const char* text) {
    if (!buffer || size < 1) return;
    const std::size_t length = text ? std::strlen(text) : 0;
    const std::size_t count = std::min(length, static_cast<std::size_t>(size - 1));
    if (count > 0) std::memcpy(buffer, text, count);
    buffer[count] = '\0';
}

GetPostConnectionSettings::GetPostConnectionSettings(const char* proxyUser_, const char* proxyPassword_,
                                                     const char* user_, const char* password_, const char* proxyHost_,
                                                     std::uint16_t proxyPort_)
    : proxyUser(proxyUser_),
      proxyPassword(proxyPassword_),
      user(user_),
      password(password_),
      proxyHost(proxyHost_),
      proxyPort(proxyPort_) {}

bool GetPostConnectionSettings::AnswerChallenge(const char* challenge, const char*, const char*, char* authorizationOut,
                                                int authorizationSize, char* realmOut, int realmSize, bool allowed,
                                                int statusCode) {
    if (!allowed || !challenge || !authorizationOut || authorizationSize <= 0) return false;
    const char* at = challenge;
    for (;;) {
        while (IsBlank(*at)) ++at;
        if (!*at) return false;
        if (StartsIgnoringCase(at, "basic")) break;
        ++at;
    }
    at += 5;
    while (IsBlank(*at)) ++at;
    std::string realm;
    if (StartsIgnoringCase(at, "realm=")) {
        at += 6;
        while (*at && *at != ',' && realm.size() < 1023) realm += *at++;
    }
    const Stringy& name = statusCode == 407 ? proxyUser : user;
    const Stringy& secret = statusCode == 407 ? proxyPassword : password;
    if (name.IsEmpty() || secret.IsEmpty()) return false;
    char credentials[2048];
    if (!MakeBasicCredentials(credentials, sizeof credentials, name.GetText(), secret.GetText())) return false;
    CopyTextCut(authorizationOut, authorizationSize, credentials);
    CopyTextCut(realmOut, realmSize, realm.c_str());
    return true;
}

bool GetPostConnectionSettings::MakeBasicCredentials(char* out, int outSize, const char* user_, const char* password_) {
    if (!out) return false;
    const std::string name = user_ ? user_ : "";
    const std::string secret = password_ ? password_ : "";
    if (name.size() + secret.size() + 2 >= 256) return false;
    const std::string encoded = EncodeBase64Unpadded(name + ":" + secret);
    const std::string value = "Basic " + encoded;
    if (outSize < 0 || value.size() + 1 > static_cast<std::size_t>(outSize)) return false;
    std::memcpy(out, value.c_str(), value.size() + 1);
    return true;
}
