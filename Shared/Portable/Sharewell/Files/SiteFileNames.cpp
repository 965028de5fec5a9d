/*
 * Checks a name from its first byte on and refuses it at the first byte that breaks the rule.
 */
#include "Sharewell/Files/SiteFileNames.h"

#include <cstring>

bool IsAcceptableSiteFileName(ConstData name) {
    if (name.size() == 0 || name.begin[0] == '.') return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name.begin[i]);
        if (byte < 32 || byte >= 127) return false;
        // strchr would also find the string's closing NUL, but a zero byte has already been
        // refused above.
        if (std::strchr("\"/:<>\\|", byte) != nullptr) return false;
    }
    return true;
}
