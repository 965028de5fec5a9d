#include "Sharewell/Signing/SigningErrors.h"

#include <typeinfo>

#include <openssl/err.h>

namespace {

std::string TakeErrorQueue() {
    std::string text;
    for (unsigned long code = ERR_get_error(); code != 0; code = ERR_get_error()) {
        char entry[256] = {};
        ERR_error_string_n(code, entry, sizeof entry);
        if (!text.empty()) text += "; ";
        text += entry;
    }
    return text;
}

}  // namespace

OpenSSLOperationFailed::OpenSSLOperationFailed() : errors_(std::make_shared<const std::string>(TakeErrorQueue())) {}

const char* OpenSSLOperationFailed::what() const noexcept {
    try {
        if (!description_) {
            // DescribeClassName gives "class Name"; the message is the name.
            std::string name = DescribeClassName(typeid(*this));
            if (name.rfind("class ", 0) == 0) name.erase(0, 6);
            if (!errors_->empty()) name += ": " + *errors_;
            description_ = std::make_shared<std::string>(std::move(name));
        }
        return description_->c_str();
    } catch (...) {
        return "OpenSSLOperationFailed";
    }
}
