#include "Sharewell/SystemError/Error.h"

#include <cstdio>
#include <mutex>

#include "Sharewell/Base/CaughtException.h"
#include "Sharewell/SystemError/ErrorInternal.h"
#include "Sharewell/SystemError/LastError.h"
#include "Sharewell/SystemError/MessageTable.h"

namespace Windows {

// The text shared by all copies of one error; built once, on the first `what`
// of any copy, possibly from several threads at once.
struct Error::SharedText {
    std::once_flag built;
    std::string text;
};

namespace {

std::string DescribeCode(std::uint32_t code) {
    if (auto message = WindowsPlatform::SystemMessageText(code)) {
        return "Windows Error: " + *message;
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(code));
    return std::string("unknown error 0x") + hex;
}

// A Windows::Error captured on one thread is raised again as a Windows::Error
// with its code (and shared text) on another.
const ExceptionCatcherRegistration<Error> catcherRegistration;

}  // namespace

Error::Error(std::uint32_t code) : text_(std::make_shared<SharedText>()), code_(code) {}

Error::Error(std::uint32_t code, std::string text) : Error(code) { text_->text = std::move(text); }

Error::Error(const Error& other) noexcept : DebuggableException(other), text_(other.text_), code_(other.code_) {}

Error& Error::operator=(const Error& other) noexcept {
    DebuggableException::operator=(other);
    text_ = other.text_;
    code_ = other.code_;
    return *this;
}

Error::~Error() = default;

const char* Error::what() const noexcept {
    try {
        std::call_once(text_->built, [this] {
            if (text_->text.empty()) {
                text_->text = DescribeCode(code_);
            }
        });
    } catch (...) {
        return "Windows Error";  // no memory for the text
    }
    return text_->text.c_str();
}

}  // namespace Windows

std::map<std::uint32_t, WindowsErrorThrower>& WindowsErrorThrowers() {
    static std::map<std::uint32_t, WindowsErrorThrower> throwers;
    return throwers;
}

void ThrowWindowsError(Windows::Error error) {
    if (error.GetCode() == 0) {
        return;
    }
    const auto& throwers = WindowsErrorThrowers();
    auto found = throwers.find(error.GetCode());
    if (found != throwers.end() && found->second) {
        found->second();
    }
    throw error;
}

void ThrowLastWindowsError() { ThrowWindowsError(Windows::Error(WindowsPlatform::GetLastError())); }

void ThrowIfWindowsError(const Windows::Error& error) {
    if (error.GetCode() != 0) {
        throw error;
    }
}
