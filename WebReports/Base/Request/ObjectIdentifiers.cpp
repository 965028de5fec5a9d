/*
 * Builds and splits two-part link identifiers. Each text part is percent-encoded before joining,
 * so a "/" inside it cannot be taken for the separator: "a/b" with 7 becomes "a%2Fb/7". Splitting
 * therefore looks for the separator first and decodes afterwards.
 */
#include "WebReports/Base/Request/ObjectIdentifiers.h"

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextURL.h"
#include "Sharewell/Pipeline/URLCodec.h"

namespace {

std::string Encode(std::string_view text) { return URLEncodeToString(ConstData(text), GetURLUnreservedCharacters()); }

}  // namespace

std::string MakeObjectIdentifier(std::string_view text, std::uint32_t number) {
    return Encode(text) + kIdentifierSeparator + std::to_string(number);
}

std::string JoinObjectIdentifier(std::string_view first, std::string_view second) {
    return Encode(first) + kIdentifierSeparator + Encode(second);
}

void SplitObjectIdentifier(std::string_view identifier, std::string& first, std::string& second, bool atFirst) {
    if (identifier.empty()) return;
    const std::size_t separator = atFirst ? identifier.find('/') : identifier.rfind('/');
    if (separator == std::string_view::npos)
        throw ExceptionPL("Bad parameters given. Unknown identifier format: '" + std::string(identifier) + "'");
    // The identifier must not be a view of first, which is overwritten before the second part is
    // read.
    first = URLDecodeToString(ConstData(identifier.substr(0, separator)));
    second = URLDecodeToString(ConstData(identifier.substr(separator + 1)));
}

void ParseObjectIdentifier(std::string_view identifier, std::string& text, std::uint32_t& number) {
    std::string second;
    SplitObjectIdentifier(identifier, text, second, false);
    // An empty identifier leaves second empty, which is refused here. By now text may already have
    // been assigned, even if the number throws.
    number = ParseUInt32Numeral(ConstData(second));
}
