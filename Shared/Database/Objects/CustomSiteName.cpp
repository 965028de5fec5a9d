/*
 * Derives the decorated name of a custom site, checks names and orders them for maps and sets.
 * Assign is where the two stored forms are set together, and the map order then looks at the
 * decorated form alone. A bad name is reported through REQUIREMENT and processing goes on with it.
 */
#include "Database/Objects/CustomSiteName.h"

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Log/RequirementCheck.h"

namespace {

bool IsLetterOrDigit(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

// Assign("") gives the decorated name "CustomSite_", while a default-constructed object has an
// empty one, so the two do not compare equal.
void CustomSiteName::Assign(const std::string& name) {
    name_ = name;
    decoratedName_ = DecorateName(name);
    REQUIREMENT(IsValidSiteName(ConstData(name_)));
}

const std::string& CustomSiteName::GetPrefix() {
    static const std::string prefix = "CustomSite_";
    return prefix;
}

std::string CustomSiteName::DecorateName(const std::string& name) {
    if (!REQUIREMENT(name.size() <= CustomSiteName::MaximumNameLength())) {
        return DecorateName(name.substr(0, MaximumNameLength()));
    }
    std::string decorated = GetPrefix();
    for (char c : name) {
        const unsigned char byte = static_cast<unsigned char>(c == ' ' ? '_' : c);
        if (IsLetterOrDigit(byte)) {
            decorated += static_cast<char>(byte);
        } else {
            // A dash in the name is escaped too, as "-2d", so a dash in the result always starts
            // an escape.
            decorated += '-';
            decorated += HexDigitCharacter(byte >> 4);
            decorated += HexDigitCharacter(byte & 0x0Fu);
        }
    }
    if (decorated.size() <= 64) return decorated;
    // The recursion ends at the latest with the empty name, whose result is the 11-byte prefix. 32
    // blanks make 11 + 96 = 107 bytes and shrink to 17 blanks, 62 bytes.
    return DecorateName(name.substr(0, name.size() - 1));
}

std::size_t CustomSiteName::MemoryUsage() const {
    const auto size = [](const std::string& text) { return text.empty() ? 0 : text.capacity() - 1; };
    return size(name_) + size(decoratedName_);
}

bool IsValidSiteName(ConstData name) {
    const std::string_view text = name.view();
    if (text.size() > CustomSiteName::MaximumNameLength()) return false;
    if (text.find('"') != std::string_view::npos || text.find('\n') != std::string_view::npos) return false;
    return text.empty() || text.back() != ' ';
}

// "Web Team" and "Web_Team" both decorate to "CustomSite_Web-5fTeam" and therefore share one key.
bool CustomSiteNameLess::operator()(const CustomSiteName& a, const CustomSiteName& b) const {
    return CompareIgnoringCase(ConstData(a.GetDecoratedName()), ConstData(b.GetDecoratedName())) < 0;
}

bool UserNameLess::operator()(const std::string& a, const std::string& b) const {
    return CompareIgnoringCase(ConstData(a), ConstData(b)) < 0;
}
