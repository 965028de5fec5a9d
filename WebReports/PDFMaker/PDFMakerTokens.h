#pragma once
// The one-time tokens that admit the PDF maker's request for the page it
// prints. The maker fetches the archived page from this server without a
// login; instead its address carries a random token that names the one file
// (run folder and file name) it may fetch, is good for one request and
// expires after a few minutes. Any other request for that page goes through
// the login.

#include <chrono>
#include <string>
#include <string_view>

inline constexpr const char* kPDFMakerTokenParameter = "PDFToken";
inline constexpr std::chrono::seconds kPDFMakerTokenLifetime{300};

// A new token (64 hexadecimal digits) for the file.
std::string IssuePDFMakerToken(std::string_view subFolder, std::string_view fileName);
// What a try with a token found. Only kAccepted admits the request; any try
// uses the token up.
enum class PDFMakerTokenCheck { kAccepted, kUnknown, kExpired, kOtherFile };
PDFMakerTokenCheck CheckPDFMakerToken(std::string_view token, std::string_view subFolder, std::string_view fileName);
// The sentence that says why a check refused the request.
std::string DescribePDFMakerTokenRefusal(PDFMakerTokenCheck check);
// Forgets a token that was not used.
void RevokePDFMakerToken(std::string_view token);
