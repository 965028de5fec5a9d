#include "Sharewell/Base/ModuleVersion.h"

namespace {

ModuleVersion Failure() {
    ModuleVersion version;
    version.count = 4;
    return version;
}

}  // namespace

ModuleVersion ParseVersionText(const char* text, std::size_t length) {
    if (length == 0) return Failure();
    ModuleVersion version;
    std::uint32_t part = 0;
    for (std::size_t i = 0; i <= length; ++i) {
        const bool atEnd = i == length;
        const char c = atEnd ? '.' : text[i];
        if (c >= '0' && c <= '9') {
            part = part * 10 + static_cast<std::uint32_t>(c - '0');
            if (part > 65535) return Failure();
        } else if (c == '.' || c == ',') {
            if (version.count == 4) return Failure();
            version.parts[version.count++] = static_cast<std::uint16_t>(part);
            part = 0;
        } else {
            return Failure();
        }
    }
    return version;
}

bool ModuleVersion::MatchesFirstThree(const ModuleVersion& required) const {
    if (count < 3 || required.count < 3) return false;
    for (unsigned i = 0; i < 3; ++i) {
        if (parts[i] != required.parts[i]) return false;
    }
    return true;
}

bool ModuleVersion::IsLessThan(const ModuleVersion& other) const {
    const unsigned common = count < other.count ? count : other.count;
    for (unsigned i = 0; i < common; ++i) {
        if (parts[i] != other.parts[i]) return parts[i] < other.parts[i];
    }
    return false;
}
