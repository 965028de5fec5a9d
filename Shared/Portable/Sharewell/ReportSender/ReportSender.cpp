#include "Sharewell/ReportSender/ReportSender.h"

#include <sys/xattr.h>

#include <array>
#include <cerrno>

namespace {

constexpr const char* kSenderAttribute = "user.vantrel.sender";
// The longest sender text read back: an IPv6 address's text would fit.
constexpr std::size_t kLongestSender = 64;

}  // namespace

std::string FormatReportSender(std::uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xff) + "." +
           std::to_string((address >> 8) & 0xff) + "." + std::to_string(address & 0xff);
}

bool WriteReportSender(const FileLocation& file, const std::string& sender) noexcept {
    try {
        return ::setxattr(file.GetSystemPath().c_str(), kSenderAttribute, sender.data(), sender.size(), 0) == 0;
    } catch (...) {
        return false;  // no memory for the path: the file has no sender
    }
}

bool ClearReportSender(const FileLocation& file) noexcept {
    try {
        return ::removexattr(file.GetSystemPath().c_str(), kSenderAttribute) == 0 || errno == ENODATA ||
               errno == ENOTSUP;
    } catch (...) {
        return false;
    }
}

std::string ReadReportSender(const FileLocation& file) {
    std::array<char, kLongestSender> text{};
    const ssize_t length = ::getxattr(file.GetSystemPath().c_str(), kSenderAttribute, text.data(), text.size());
    if (length <= 0) return {};
    return std::string(text.data(), static_cast<std::size_t>(length));
}
