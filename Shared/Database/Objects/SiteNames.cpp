/*
 * Joins a site name with its decoration number and splits the two again.
 */
#include "Database/Objects/SiteNames.h"

#include "Sharewell/Base/Numerals.h"

std::string FormatDecoratedSiteName(ConstData name, std::uint32_t decoration) {
    return name.ToString() + "__" + FormatUnsignedDecimal(decoration);
}

std::pair<std::string, std::uint32_t> SplitDecoratedSiteName(ConstData text) {
    const std::string_view name = text.view();
    // Searching from the end keeps earlier underscores in the name: "a___3" matches at index 2 and
    // gives "a_" and 3.
    const std::size_t split = name.rfind("__");
    if (split == std::string_view::npos || split == 0) return {std::string(name), 0};
    const std::string_view digits = name.substr(split + 2);
    return {std::string(name.substr(0, split)),
            ParseUInt32Field(ConstData(digits),
                             "the decoration after \"__\" of the site name \"" + std::string(name) + "\"")};
}
