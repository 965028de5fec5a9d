#include "Sharewell/ReportSender/ReportSender.h"

#include <sys/xattr.h>

#include <array>
#include <cerrno>
#include <string_view>

namespace {

constexpr const char* kSenderAttribute = "user.vantrel.sender";
constexpr const char* kAgentAttribute = "user.vantrel.agent";
// The longest sender text read back: an IPv6 address's text would fit.
constexpr std::size_t kLongestSender = 64;

// The address of "a.b.c.d" (each part 0-255 in decimal, without leading
// zeros beyond a lone 0); 0 for any other text.
std::uint32_t ParseSenderAddress(std::string_view text) {
    std::uint32_t address = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (text.empty() || text.front() != '.') return 0;
            text.remove_prefix(1);
        }
        std::size_t digits = 0;
        std::uint32_t value = 0;
        while (digits < text.size() && digits < 4 && text[digits] >= '0' && text[digits] <= '9')
            value = value * 10 + static_cast<std::uint32_t>(text[digits++] - '0');
        if (digits == 0 || digits > 3 || value > 255 || (digits > 1 && text.front() == '0')) return 0;
        text.remove_prefix(digits);
        address = address << 8 | value;
    }
    return text.empty() ? address : 0;
}

// The attribute's text of the file at the path; "" when it has none.
std::string ReadSenderAttribute(const char* path, const char* attribute = kSenderAttribute) {
    std::array<char, kLongestSender> text{};
    const ssize_t length = ::getxattr(path, attribute, text.data(), text.size());
    if (length <= 0) return {};
    return std::string(text.data(), static_cast<std::size_t>(length));
}

bool WriteAttribute(const FileLocation& file, const char* attribute, const std::string& text) noexcept {
    try {
        return ::setxattr(file.GetSystemPath().c_str(), attribute, text.data(), text.size(), 0) == 0;
    } catch (...) {
        return false;  // no memory for the path: the file has no such name
    }
}

bool ClearAttribute(const FileLocation& file, const char* attribute) noexcept {
    try {
        return ::removexattr(file.GetSystemPath().c_str(), attribute) == 0 || errno == ENODATA || errno == ENOTSUP;
    } catch (...) {
        return false;
    }
}

}  // namespace

std::string FormatReportSender(std::uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xff) + "." +
           std::to_string((address >> 8) & 0xff) + "." + std::to_string(address & 0xff);
}

bool WriteReportSender(const FileLocation& file, const std::string& sender) noexcept {
    return WriteAttribute(file, kSenderAttribute, sender);
}

bool ClearReportSender(const FileLocation& file) noexcept { return ClearAttribute(file, kSenderAttribute); }

bool WriteReportAgent(const FileLocation& file, const std::string& agent) noexcept {
    return WriteAttribute(file, kAgentAttribute, agent);
}

bool ClearReportAgent(const FileLocation& file) noexcept { return ClearAttribute(file, kAgentAttribute); }

std::string ReadReportAgent(const FileLocation& file) {
    return ReadSenderAttribute(file.GetSystemPath().c_str(), kAgentAttribute);
}

std::uint32_t ParseReportSenderAddress(std::string_view text) noexcept { return ParseSenderAddress(text); }

std::string ReadReportSender(const FileLocation& file) { return ReadSenderAttribute(file.GetSystemPath().c_str()); }

std::uint32_t ReadReportSenderAddress(const std::string& path) noexcept {
    try {
        return ParseSenderAddress(ReadSenderAttribute(path.c_str()));
    } catch (...) {
        return 0;  // no memory for the text: the file names no sender
    }
}
