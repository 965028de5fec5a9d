/*
 * Splits a query into pairs in one pass over its characters, with a flag telling whether the
 * current one belongs to a name or a value, and decodes the parts.
 */
#include "RootServer/CGI/CGIQuery.h"

#include <string>

#include "Sharewell/Base/TextURL.h"
#include "Sharewell/Pipeline/DataFilter.h"
#include "Sharewell/Pipeline/URLCodec.h"

CGIParameterList ParseQueryParameters(ConstData query) {
    CGIParameterList pairs;
    std::string name;
    std::string value;
    bool inValue = false;
    for (const char c : query.view()) {
        const bool separator = c == '&' || c == ';';
        if (!inValue) {
            if (separator)
                name.clear();  // a name without "=" is dropped
            else if (c == '=')
                inValue = true;
            else
                name += c;
            continue;
        }
        if (separator) {
            // Decoding comes after the splitting, so an encoded "%26" or "%3D" ends up as text and
            // never separates anything.
            pairs.Append({URLDecodeText(name), URLDecodeText(value)});
            name.clear();
            value.clear();
            inValue = false;
        } else {
            value += c;
        }
    }
    // The last pair has no separator behind it: "a=1&x" still holds the name "x" here, while a
    // lone "=" leaves both texts empty and adds nothing.
    if (!name.empty() || !value.empty()) pairs.Append({URLDecodeText(name), URLDecodeText(value)});
    return pairs;
}

StringPL URLDecodeText(const StringPL& text) { return URLDecodeStringPL(text.GetData()); }

StringPL URLDecodeRangeToStringPL(ConstData range) {
    if (range.empty()) return StringPL();
    URLDecoder decoder;
    return StringPL(FilterToString(decoder, range));
}
