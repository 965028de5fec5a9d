/*
 * Escapes text in two passes over the same entity table: the first measures the result, the second
 * writes it into a block of exactly that size.
 */
#include "Inspectors/BaseInspect/HtmlEscape.h"

#include <string_view>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/OutputRange.h"

namespace {

std::string_view EntityOf(char byte) {
    switch (byte) {
        case '"': return "&quot;";
        case '&': return "&amp;";
        case '<': return "&lt;";
        case '>': return "&gt;";
        default: return {};
    }
}

}  // namespace

inspector_string EscapeHtml(const inspector_string& s) {
    std::size_t length = 0;
    for (std::size_t i = 0; i < s.length; ++i) {
        const std::string_view entity = EntityOf(s.text[i]);
        length += entity.empty() ? 1 : entity.size();
    }
    // Each entity is longer than the byte it replaces, so equal lengths mean nothing was replaced.
    // "a<b" measures 1 + 4 + 1 = 6 against 3.
    if (length == s.length) return s;
    char* bytes = static_cast<char*>(Allocate_Inspector_Memory(length));
    MutableData output(bytes, length);
    for (std::size_t i = 0; i < s.length; ++i) {
        const std::string_view entity = EntityOf(s.text[i]);
        if (entity.empty()) {
            PutByte(output, s.text[i]);
        } else {
            CopyIntoBuffer(output, ConstData(entity));
        }
    }
    return inspector_string{bytes, length};
}
