/*
 * Holds at most one code in process memory under one mutex; a successful match leaves it in force,
 * and only ending it or starting another retires it.
 */
#include "WebReports/Web/Login/FirstUserSetupCode.h"

#include <mutex>

#include "Sharewell/Base/TextCompare.h"
#include "WebReports/Data/PasswordHashes/PasswordHashes.h"

namespace {

std::mutex codeMutex;
std::string currentCode;  // the digits only; empty when none is in force

std::string DigitsOnly(std::string_view typed) {
    std::string digits;
    for (const char c : typed) {
        if (c != '-' && c != ' ') digits += AsciiLower(c);
    }
    return digits;
}

}  // namespace

std::string StartFirstUserSetupCode() {
    const std::string digits = NewSessionToken().substr(0, 16);
    {
        std::lock_guard lock(codeMutex);
        currentCode = digits;
    }
    return digits.substr(0, 4) + "-" + digits.substr(4, 4) + "-" + digits.substr(8, 4) + "-" + digits.substr(12, 4);
}

bool MatchesFirstUserSetupCode(std::string_view typed) {
    // The cut to 64 characters comes before the filtering, so dashes and blanks count towards it.
    const std::string digits = DigitsOnly(typed.substr(0, 64));
    std::lock_guard lock(codeMutex);
    // Without the empty check, blank input would match once the code has ended.
    if (currentCode.empty() || digits.size() != currentCode.size()) return false;
    // Gathers differences over every position, so the time taken does not show where the first
    // wrong digit is.
    unsigned char difference = 0;
    for (std::size_t i = 0; i < digits.size(); ++i)
        difference |= static_cast<unsigned char>(digits[i] ^ currentCode[i]);
    return difference == 0;
}

void EndFirstUserSetupCode() {
    std::lock_guard lock(codeMutex);
    currentCode.clear();
}
