#pragma once
// The identifiers that name an object in a link: a text part (a database
// name or a site's display name), the separator "/" and a second part (as a
// rule the object's number), each part percent-encoded under the URL
// unreserved characters so that the separator is the only plain "/".

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr char kIdentifierSeparator[] = "/";

// encode(text) + "/" + number
std::string MakeObjectIdentifier(std::string_view text, std::uint32_t number);
// encode(first) + "/" + encode(second)
std::string JoinObjectIdentifier(std::string_view first, std::string_view second);
// Decodes the parts on each side of the first (atFirst) or last "/". An empty
// identifier leaves both outputs unchanged; one without "/" raises ExceptionPL
// "Bad parameters given. Unknown identifier format: '<identifier>'".
void SplitObjectIdentifier(std::string_view identifier, std::string& first, std::string& second, bool atFirst);
// Splits at the last "/" and reads the second part as an unsigned 32-bit
// number: NotANumeral for an empty part or a non-digit, NumeralTooLarge above
// 4294967295.
void ParseObjectIdentifier(std::string_view identifier, std::string& text, std::uint32_t& number);
