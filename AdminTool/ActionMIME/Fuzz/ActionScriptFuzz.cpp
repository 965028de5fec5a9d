// Fuzz target of the action-script reader the administration tool runs over
// the scripts of gathered Patchels' actions: any bytes are a script, its
// downloads collected and its commands counted. Every download's name is
// one a file may have, its URL one line; the downloads written as the
// mirror request the tool posts are read by the root server's reader of
// request files either as the same downloads or refused for a hash or URL
// line the reader refuses.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "AdminTool/ActionMIME/ActionScriptParser.h"
#include "AdminTool/PropagationClient/RootServerRequest.h"
#include "RootServer/MirrorRequest/DownloadRequestFile.h"
#include "Sharewell/FuzzSupport/FuzzOutputFolder.h"

namespace {

bool IsFileName(const std::string& name) {
    if (name.empty()) return true;
    if (name.size() > 32 || name[0] == '.') return false;
    return name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.-") ==
           std::string::npos;
}

// What the tool posts for the action's downloads.
std::string MirrorRequestText(const std::vector<ScriptDownloadItem>& items) {
    std::vector<ActionDownloadItem> downloads;
    for (const ScriptDownloadItem& item : items) downloads.push_back({item.url, item.hashAlgorithm, item.hashValue});
    return MirrorRequestBody(downloads, 7);
}

bool ServerRefuses(const ScriptDownloadItem& item) {
    const std::string& hash = item.hashValue;
    const bool hashTaken =
        item.hashAlgorithm == "sha1" &&
        (hash.empty() || (hash.size() == 40 && hash.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos));
    return !hashTaken || item.url.rfind("sha1:", 0) == 0;
}

void CheckMirrorRequest(const FuzzOutputFolder& folder, const std::vector<ScriptDownloadItem>& items) {
    folder.WriteInput(MirrorRequestText(items));
    bool refused = false;
    for (const ScriptDownloadItem& item : items) refused |= ServerRefuses(item);
    try {
        const DownloadRequest request = ReadDownloadRequestFile(FileLocation(folder.InputPath()));
        if (refused || !request.add || request.actionID != 7 || request.items.size() != items.size()) __builtin_trap();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (request.items[i].url != items[i].url) __builtin_trap();
    } catch (const InvalidDownloadRequestFile&) {
        if (!refused) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzOutputFolder folder("action-script-fuzz");
    const std::string script(reinterpret_cast<const char*>(data), size);
    try {
        static_cast<void>(CountActionScriptLines(script));
    } catch (const ActionSyntaxError&) {}
    MirrorDownloadActionParser parser;
    std::vector<ScriptDownloadItem> items;
    ModuleVersion version = ZeroClientVersion();
    try {
        ExtractDownloads(parser, script, items, version);
    } catch (const ActionSyntaxError&) {
        return 0;
    }
    static_cast<void>(VersionToText(version));
    for (const ScriptDownloadItem& item : items) {
        if (!IsFileName(item.name)) __builtin_trap();
        if (item.url.find_first_of("\r\n") != std::string::npos) __builtin_trap();
    }
    if (!items.empty()) CheckMirrorRequest(folder, items);
    folder.CheckAndClear();
    return 0;
}
