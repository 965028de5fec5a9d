// Fuzz target of the signed password texts replication reads out of an
// operator's signed record: any text is read for its four values, and each
// value read must be a piece of the text that holds no line break.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "ReportIngest/Queries/OperatorRecords.h"

namespace {

void CheckValue(std::string_view text, const std::string& value) {
    if (value.size() > text.size() || value.find('\n') != std::string::npos) __builtin_trap();
    if (!value.empty() && text.find(value) == std::string_view::npos) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    SignedPasswordRecord record;
    try {
        if (ParseSignedPasswordText(text, record)) {
            CheckValue(text, record.Username);
            CheckValue(text, record.Password);
        }
    } catch (const std::exception&) {
        // A version that is no version is refused as the replication refuses it.
    }
    for (const std::string_view key : {"Username: ", "Password: ", "ManyVersion: ", "IsDeleted: ", ""}) {
        std::string value;
        if (ReadSignedPasswordValue(text, key, value)) CheckValue(text, value);
    }
    return 0;
}
