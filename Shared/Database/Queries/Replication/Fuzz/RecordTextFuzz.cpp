// Fuzz target of a peer's row as replication reads it: the record text the
// source server writes for a row without bytes columns ("(1,,\"a b\")"). The
// first byte chooses the number of columns; the rest is the text. The values
// read are written again the way the server writes a record and must read
// back the same, NULL and the empty text apart.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Database/Queries/Replication/TableReplicator.h"
#include "Sharewell/FuzzSupport/FuzzInput.h"

namespace {

using Values = std::vector<std::optional<std::string>>;

// The server's record output: nothing for NULL; a value quoted when it is
// empty or holds a quote, backslash, parenthesis, comma or white space, with
// quotes and backslashes inside doubled.
std::string WriteRecordText(const Values& values) {
    std::string text = "(";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) text += ',';
        if (!values[i]) continue;
        const std::string& value = *values[i];
        const bool quote = value.empty() || value.find_first_of("\"\\(),\t\n\v\f\r ") != std::string::npos;
        if (quote) text += '"';
        for (const char c : value) {
            if (c == '"' || c == '\\') text += c;
            text += c;
        }
        if (quote) text += '"';
    }
    return text + ")";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    Values values(input.TakeBelow(16) + 1);
    const std::string_view text = input.TakeRest();
    if (!ParseRecordText(text, values)) return 0;
    const std::string written = WriteRecordText(values);
    Values again(values.size());
    if (!ParseRecordText(written, again) || again != values) __builtin_trap();
    return 0;
}
