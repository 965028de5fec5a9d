// Fuzz target of the gather commands' queries: any bytes are the URL of a
// request to the gather mirror ("...VNTGatherMirror.exe?url=...&
// localversion=..."), its query read into values as the commands read it,
// and the version numbers taken from them as the commands take them. The
// values written again as an encoded query must read back the same.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <string>

#include "RootServer/GatherCommands/GatherCommands.h"
#include "Sharewell/Base/CharacterSet.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextURL.h"

namespace {

const CharacterSet kUnreserved = CharacterSet("-._~").AddRange('0', '9').AddRange('A', 'Z').AddRange('a', 'z');

// Every pair ends in "&", so that a pair with an empty name and value stays.
std::string WriteQuery(const std::map<std::string, std::string>& values) {
    std::string url = "/cgi-bin/vivazododuvo/VNTGatherMirror.exe?";
    for (const auto& [name, value] : values)
        url += URLEncodeToString(ConstData(name), kUnreserved) + "=" +
               URLEncodeToString(ConstData(value), kUnreserved) + "&";
    return url;
}

void ReadNumbers(const std::map<std::string, std::string>& values) {
    for (const char* name : {"localversion", "expectedversion"}) {
        const auto found = values.find(name);
        if (found == values.end()) continue;
        try {
            static_cast<void>(ParseUnsignedDecimal(ConstData(found->second)));
        } catch (const std::exception&) {}
    }
    const auto crc = values.find("usecrc");
    static_cast<void>(ParseInt64NumeralWithDefault(ConstData(crc == values.end() ? "" : crc->second), 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string url(reinterpret_cast<const char*>(data), size);
    const std::map<std::string, std::string> values = ReadQueryValues(url);
    for (const auto& [name, value] : values)
        for (const char c : name)
            if (c >= 'A' && c <= 'Z') __builtin_trap();  // names are lower-cased
    ReadNumbers(values);
    if (ReadQueryValues(WriteQuery(values)) != values) __builtin_trap();
    return 0;
}
