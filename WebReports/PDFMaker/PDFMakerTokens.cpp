/*
 * Keeps the outstanding tokens in one in-memory map, which tokenLock guards against requests on
 * other threads. Issuing drops what has expired, then stores the file and the end of the lifetime
 * under a random key. Checking takes the entry out under the same lock before judging it, so two
 * requests with one token cannot both be accepted. Nothing is written to disk: a restarted process
 * refuses the tokens issued before.
 */
#include "WebReports/PDFMaker/PDFMakerTokens.h"

#include <sodium.h>

#include <map>
#include <mutex>

#include "Sharewell/Base/Exceptions.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/PDFMaker/PDFMakerTokensInternal.h"

namespace {

struct IssuedToken {
    std::string subFolder;
    std::string fileName;
    std::int64_t expires = 0;  // microseconds of the reports clock
};

// Conversions run one at a time, so only a handful of tokens are ever out.
constexpr std::size_t kMostTokens = 64;

std::mutex tokenLock;
// Callers hold tokenLock for as long as they use the reference. std::less<> lets find take a
// string_view without building a string.
std::map<std::string, IssuedToken, std::less<>>& Tokens() {
    static std::map<std::string, IssuedToken, std::less<>> tokens;
    return tokens;
}

void ForgetExpired(std::int64_t now) {
    auto& tokens = Tokens();
    for (auto entry = tokens.begin(); entry != tokens.end();) {
        entry = entry->second.expires <= now ? tokens.erase(entry) : std::next(entry);
    }
}

}  // namespace

std::string IssuePDFMakerToken(std::string_view subFolder, std::string_view fileName) {
    if (sodium_init() < 0) throw ExceptionPL("The random number source could not be set up.");
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    // Two digits for each byte and the closing zero: 32 bytes need 65 characters.
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    const std::int64_t now = CurrentReportsInstant().GetMicroseconds();
    std::lock_guard lock(tokenLock);
    // Runs before the count, so a live token gives way only when 64 live ones are out.
    ForgetExpired(now);
    auto& tokens = Tokens();
    while (tokens.size() >= kMostTokens) tokens.erase(tokens.begin());
    tokens[hex] = IssuedToken{std::string(subFolder), std::string(fileName),
                              now + std::chrono::microseconds(kPDFMakerTokenLifetime).count()};
    return hex;
}

PDFMakerTokenCheck CheckPDFMakerToken(std::string_view token, std::string_view subFolder, std::string_view fileName) {
    if (token.empty()) return PDFMakerTokenCheck::kUnknown;
    const std::int64_t now = CurrentReportsInstant().GetMicroseconds();
    std::lock_guard lock(tokenLock);
    auto& tokens = Tokens();
    const auto found = tokens.find(token);
    if (found == tokens.end()) return PDFMakerTokenCheck::kUnknown;
    // Copied because the erase destroys the entry, and erased before the checks because a token
    // that is late or names another file is used up too.
    const IssuedToken issued = found->second;
    tokens.erase(found);
    // An expired token gets this answer only until the next issue clears it away; after that it is
    // unknown.
    if (issued.expires <= now) return PDFMakerTokenCheck::kExpired;
    if (issued.subFolder != subFolder || issued.fileName != fileName) return PDFMakerTokenCheck::kOtherFile;
    return PDFMakerTokenCheck::kAccepted;
}

std::string DescribePDFMakerTokenRefusal(PDFMakerTokenCheck check) {
    switch (check) {
        case PDFMakerTokenCheck::kAccepted: return std::string();
        case PDFMakerTokenCheck::kExpired: return "The PDF maker's token for this page has expired.";
        case PDFMakerTokenCheck::kOtherFile: return "The PDF maker's token was issued for another page.";
        case PDFMakerTokenCheck::kUnknown: break;
    }
    return "This server issued no such PDF maker's token, or it was used already.";
}

bool ConsumePDFMakerToken(std::string_view token, std::string_view subFolder, std::string_view fileName) {
    return CheckPDFMakerToken(token, subFolder, fileName) == PDFMakerTokenCheck::kAccepted;
}

void RevokePDFMakerToken(std::string_view token) {
    std::lock_guard lock(tokenLock);
    const auto found = Tokens().find(token);
    if (found != Tokens().end()) Tokens().erase(found);
}
