/*
 * Turns reported property values into one escaped text and tests them for the relay service.
 */
#include "ReportIngest/Batches/ResultTexts.h"

#include "Sharewell/Base/CharacterSet.h"
#include "Sharewell/Base/TextURL.h"

namespace {

CharacterSet KeptResultBytes() {
    CharacterSet keep;
    // Bytes from 0x80 up are kept, so text outside ASCII stays unescaped. A line feed within a
    // value is escaped, so a raw one always ends a value.
    keep.AddRange(0x20, 0xff);
    keep.Remove(static_cast<unsigned char>(0x7f));
    keep.Remove(static_cast<unsigned char>('%'));
    return keep;
}

}  // namespace

std::string BuildResultsText(const std::vector<std::string>& values) {
    static const CharacterSet keep = KeptResultBytes();
    std::string text;
    for (const std::string& value : values) {
        // Decoding first avoids escaping twice: "a%25b" becomes "a%b", then "a%25b" again.
        text += URLEncodeToString(ConstData(URLDecodeToString(ConstData(value))), keep);
        text += '\n';
    }
    return text;
}

bool IsRelayServiceValue(const std::vector<std::string>& values) {
    if (values.size() != 1) return false;
    const std::string& value = values.front();
    return value.find("Yes") != std::string::npos || value.find("Main") != std::string::npos ||
           value.find("VNT Root Server") != std::string::npos;
}
