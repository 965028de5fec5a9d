// Fuzz target of the download request files ("dl_<id>") the download work
// takes from its inbox: any bytes are such a file, read as the work reads
// it and turned into a download job. Every hash that reaches the job is
// absent or exactly 40 hexadecimal digits (it names a file of the
// content-addressed cache), and a request read is written again in the
// file's form and must read back the same.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "RootServer/DownloadTransfer/DownloadItems.h"
#include "RootServer/MirrorRequest/DownloadRequestFile.h"
#include "Sharewell/FuzzSupport/FuzzOutputFolder.h"

namespace {

std::string WriteRequestFile(const DownloadRequest& request) {
    std::string text = std::string(request.add ? "+" : "-") + "\r\n" + std::to_string(request.actionID) + "\r\n";
    for (const DownloadRequestItem& item : request.items) text += item.url + "\r\n" + item.hashLine + "\r\n";
    return text;
}

bool Same(const DownloadRequest& a, const DownloadRequest& b) {
    if (a.add != b.add || a.actionID != b.actionID || a.items.size() != b.items.size()) return false;
    for (std::size_t i = 0; i < a.items.size(); ++i)
        if (a.items[i].url != b.items[i].url || a.items[i].hashLine != b.items[i].hashLine) return false;
    return true;
}

void CheckJob(const DownloadRequest& request) {
    DownloadItemList job;
    for (const DownloadRequestItem& item : request.items)
        job.Add(ConstData(item.url), ConstData(), ConstData(item.hashLine));
    for (std::size_t i = 0; i < job.Count(); ++i) {
        const std::string& hash = job[i].hashValue;
        if (job[i].hashAlgorithm != "sha1") __builtin_trap();
        if (!hash.empty() &&
            (hash.size() != 40 || hash.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos))
            __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzOutputFolder folder("download-request-file-fuzz");
    folder.WriteInput(std::string_view(reinterpret_cast<const char*>(data), size));
    DownloadRequest request;
    try {
        request = ReadDownloadRequestFile(FileLocation(folder.InputPath()));
    } catch (const InvalidDownloadRequestFile&) {
        folder.CheckAndClear();
        return 0;
    }
    CheckJob(request);
    const std::string written = WriteRequestFile(request);
    folder.WriteInput(written);
    DownloadRequest again;
    try {
        again = ReadDownloadRequestFile(FileLocation(folder.InputPath()));
    } catch (const InvalidDownloadRequestFile&) {
        __builtin_trap();  // a request written in the file's form must read
    }
    if (!Same(request, again)) __builtin_trap();
    folder.CheckAndClear();
    return 0;
}
