#include "RootServer/Server/DownloadRelay.h"
#include "RootServer/MirrorRequest/DownloadStore.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "RootServer/DownloadEngine/JobFiles.h"
#include "RootServer/RelaySettings/RelaySettings.h"
#include "RootServer/Server/DownloadRelayInternal.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/Log/IgnoredFailure.h"
#include "Sharewell/Log/StatusUpdater.h"

namespace {

std::string WithBackslashes(std::string text) {
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

FileLocation Join(const std::string& folder, const std::string& name) {
    return FileLocation::FileLocationJoin(FileLocation(folder), name.c_str());
}

bool Exists(const FileLocation& location) {
    FileItem item;
    return item.Find(location);
}

// A folder name that is a decimal number other than 0: an action's folder.
std::uint32_t ActionFolderID(const FileItem& item) {
    if (!item.IsDirectory()) return 0;
    const std::string name = item.GetName();
    if (name.empty() ||
        !std::all_of(name.begin(), name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return 0;
    return ParseActionIDText(ConstData(name));
}

// The value of a text read as a signed decimal number from its start: an
// optional sign, then digits up to the first other character; 0 when none.
long long LeadingSignedNumber(const std::string& text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        if (value < 1000000000000LL) value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// A chain of server ids, each followed by "_".
bool IsServerChain(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == '_' || std::isdigit(static_cast<unsigned char>(c)); });
}

// Whether the remainder of a download path (folder, separator, name) is one
// the gather service can act on.
bool IsRequestableDownload(std::string_view folder, std::string_view name, std::uint32_t actionID) {
    const std::string id = std::to_string(actionID);
    if (folder != id) return false;
    if (AllDigits(name)) return true;
    if (name.size() < 3 || !EqualsIgnoringCase(ConstData(name.substr(0, 3)), ConstData("dl_"))) return false;
    name.remove_prefix(3);
    const std::size_t underscore = name.find('_');
    if (name.substr(0, underscore) != id) return false;
    return underscore == std::string_view::npos || IsServerChain(name.substr(underscore + 1));
}

// The files in the inbox, counted up to the limit.
std::uint32_t CountInboxFiles(const std::string& inbox, std::uint32_t limit) {
    std::uint32_t count = 0;
    for (DirectoryIterator entry(FileLocation(inbox), "*"); entry.IsValid() && count < limit; entry.Next()) {
        if (entry->IsFile()) ++count;
    }
    return count;
}

// Logs the full inbox at most once a minute: a flood of requests for missing
// downloads must not flood the log as well.
void LogFullInbox(StatusUpdater& status, std::uint32_t limit) {
    static std::atomic<std::int64_t> lastLogged{0};
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    std::int64_t last = lastLogged.load();
    if (now - last < 60 && last != 0) return;
    if (!lastLogged.compare_exchange_strong(last, now)) return;
    status.LogMessage("VNTRelayConnection: The gather service's inbox holds " + std::to_string(limit) +
                      " files; no download request is added until it takes some.");
}

void CreateTextFile(const FileLocation& location, ConstData text) {
    FileWriter writer(location);
    writer.Write(text);
    writer.Close();
}

// Writes the file under "_" + its name and then gives it its name, so the
// gather service, which skips "_" names, never reads it half written.
void PublishTextFile(const FileLocation& location, ConstData text) {
    const FileLocation partial =
        FileLocation::FileLocationJoin(location.GetDirectory(), ("_" + location.GetLeafName()).c_str());
    CreateTextFile(partial, text);
    MoveFileReplacing(partial, location);
}

}  // namespace

DownloadPath ParseDownloadPath(const std::string& rawPath, bool logRefusals, const RelayLog& log) {
    DownloadPath result;
    const auto refuse = [&](const char* text) {
        if (logRefusals && log && GetRelayLogVerbose() != 0) log(text);
        result.actionID = 0;
        return result;
    };

    const std::string location = WithBackslashes(GetDownloadContentLocation());
    const std::string path = WithBackslashes(rawPath);
    if (location.size() >= path.size())
        return refuse("VNTRelayConnection: Length of path requested does not match DownloadContentLocation");
    if (!EqualsIgnoringCase(ConstData(path.data(), location.size()), ConstData(location)))
        return refuse("VNTRelayConnection: Path requested does not match DownloadContentLocation");

    std::size_t start = location.size();
    while (start < path.size() && path[start] == '\\') ++start;
    const std::string remainder = path.substr(start);

    const std::uint32_t actionID = ParseActionIDText(ConstData(remainder));
    if (actionID == 0) return refuse("VNTRelayConnection: Invalid action ID");

    const std::size_t slash = std::min(remainder.find('\\'), remainder.size());
    if (slash + 1 >= remainder.size()) return refuse("VNTRelayConnection: Invalid download index, missing slash");

    const std::string indexText = remainder.substr(slash + 1);
    result.requestable = IsRequestableDownload(std::string_view(remainder).substr(0, slash), indexText, actionID);
    const long long index = LeadingSignedNumber(indexText);
    if (index < 0) return refuse("VNTRelayConnection: Invalid download index, negative");
    if (index != 0) {
        if (logRefusals && log && GetRelayLogVerbose() != 0)
            log("VNTRelayConnection: Download index is not 0, requesting downloads anyway");
        result.index = static_cast<int>(std::min<long long>(index, 0x7FFFFFFF));
        result.actionID = actionID;
        return result;
    }
    if (indexText == "0") {
        result.index = 0;
        result.actionID = actionID;
        return result;
    }
    if (indexText.size() < 3 || !EqualsIgnoringCase(ConstData(indexText.data(), 3), ConstData("dl_")))
        return refuse("VNTRelayConnection: Invalid download index");

    std::string name = indexText.substr(3);
    const std::size_t underscore = name.find('_');
    std::string suffix;
    if (underscore != std::string::npos) {
        suffix = name.substr(underscore + 1);
        name = name.substr(0, underscore);
    }
    // The name becomes part of a path served and the suffix part of a file
    // name in the gather service's inbox: an action id in decimal and a chain
    // of server ids ("12_3_"), nothing that could name another place.
    const auto digitsOnly = [](std::string_view text, bool underscores) {
        return std::all_of(text.begin(), text.end(),
                           [&](char c) { return (c >= '0' && c <= '9') || (underscores && c == '_'); });
    };
    if (name.empty() || !digitsOnly(name, false) || !digitsOnly(suffix, true))
        return refuse("VNTRelayConnection: Invalid download index");
    if (underscore != std::string::npos) {
        result.suffix = suffix;
        result.dlPath = "vnmirror\\downloads\\" + std::to_string(actionID) + "\\dl_" + name;
    }
    if (ParseActionIDText(ConstData(name)) != actionID)
        return refuse("VNTRelayConnection: dl_ file has wrong action id");
    result.index = 0;
    result.actionID = actionID;
    return result;
}

void RequestDownload(std::uint32_t actionID, const std::string& suffix, StatusUpdater& status) {
    if (actionID == 0) return;
    const std::string inbox = GetInboxLocation();
    const std::string id = std::to_string(actionID);
    const std::string relayName = "dr_" + id + (suffix.empty() ? std::string() : "_" + suffix);
    for (const std::string& pending : {"dl_" + id, "rdl_" + id, relayName}) {
        if (Exists(Join(inbox, pending))) return;  // a request for this action is waiting for the gather service
    }
    const std::uint32_t limit = GetInboxRequestLimit();
    try {
        if (CountInboxFiles(inbox, limit) >= limit) {
            LogFullInbox(status, limit);
            return;
        }
    } catch (...) {
        // An inbox that cannot be listed is reported by the writes below.
    }

    const FileLocation actionFolder = Join(GetDownloadContentLocation(), id);
    const FileLocation localRequest = Join(actionFolder.str(), "dl_" + id);
    if (Exists(localRequest)) {
        try {
            CopyFileReplacing(localRequest, Join(inbox, "dl_" + id));
            return;
        } catch (...) {
            status.LogMessage("VNTRelayConnection: Failed to copy local dl file into inbox.");
        }
    }
    // The peers are asked only for an action the download tree knows (its
    // folder is there): a request for any other number would have the
    // gather service ask every peer and keep a failed folder for it.
    if (!Exists(actionFolder)) return;
    try {
        CreateTextFile(Join(inbox, relayName), ConstData());
    } catch (...) {
        status.LogMessage("VNTRelayConnection: Failed to create dr file");
    }
    try {
        TrimDownloadCache(status);
    } catch (...) {
        status.LogMessage("VNTRelayConnection: Failed to clear cache");
    }
}

void TrimDownloadCache(StatusUpdater& status) {
    struct ActionFolder {
        std::int64_t stamp;
        FileLocation folder;
    };
    std::vector<ActionFolder> folders;
    std::uint64_t total = 0;

    const FileLocation location(GetDownloadContentLocation());
    for (DirectoryIterator entry(location, "*"); entry.IsValid() && !status.IsAbortRequested(); entry.Next()) {
        if (entry->IsSymbolicLink() || ActionFolderID(*entry) == 0) continue;
        std::int64_t stamp = entry->GetLastAccessTime().GetMicroseconds();
        for (DirectoryIterator file(entry->GetLocation(), "*"); file.IsValid() && !status.IsAbortRequested();
             file.Next()) {
            if (!file->IsFile()) continue;
            stamp = std::max(stamp, file->GetLastAccessTime().GetMicroseconds());
            total += file->GetSize();
        }
        folders.push_back(ActionFolder{stamp, entry->GetLocation()});
    }

    const std::uint64_t limit = static_cast<std::uint64_t>(GetDownloadCacheLimitMB()) * 1048576ULL;
    if (total < limit) return;
    std::stable_sort(folders.begin(), folders.end(),
                     [](const ActionFolder& a, const ActionFolder& b) { return a.stamp < b.stamp; });
    std::size_t left = folders.size();
    for (std::size_t i = 0; left > 1 && total > limit && !status.IsAbortRequested(); ++i, --left) {
        for (DirectoryIterator file(folders[i].folder, "*"); file.IsValid() && !status.IsAbortRequested();
             file.Next()) {
            if (!file->IsFile()) continue;
            total -= std::min(total, file->GetSize());
            DeleteFileOrDirectoryIfPresent(file->GetLocation());
        }
        DeleteFileOrDirectoryIfPresent(folders[i].folder);
    }
}

void FlushDownloadCache(StatusUpdater& abortSource) {
    FlushDownloadCache(abortSource, std::chrono::milliseconds(1000));
}

void FlushDownloadCache(StatusUpdater& abortSource, std::chrono::milliseconds pollInterval) {
    const std::string inbox = GetInboxLocation();
    for (DirectoryIterator entry(FileLocation(GetDownloadContentLocation()), "*");
         entry.IsValid() && !abortSource.IsAbortRequested(); entry.Next()) {
        const std::uint32_t id = entry->IsSymbolicLink() ? 0 : ActionFolderID(*entry);
        if (id == 0) continue;
        const std::string text = "-\r\n" + std::to_string(id) + "\r\n";
        PublishTextFile(FileLocation(GetDownloadRequestPath(inbox, id)), ConstData(text));
    }
    while (!abortSource.IsAbortRequested()) {
        std::this_thread::sleep_for(pollInterval);
        DirectoryIterator pending(FileLocation(inbox), "dl_*");
        if (!pending.IsValid()) break;
    }
}

std::string FindCachedDownload(std::uint32_t actionID, int index) {
    const std::string location = GetDownloadContentLocation();
    try {
        // An action of many downloads is not listed again for each of them.
        static ItemMarkerCache markers;
        const FileLocation folder = Join(location, std::to_string(actionID));
        for (const std::string& sha1 : markers.HashesOf(folder, index)) {
            if (!sha1.empty() && Exists(Join(Join(location, "sha1").str(), sha1)))
                return GetDownloadCachePath() + "/" + sha1;
        }
    } catch (...) {
        // A failed search serves the requested path as it is.
        static LogRateLimit limit;
        LogIgnoredFailure(limit, "Could not search the download cache " + location + " for download " +
                                     std::to_string(index) + " of action " + std::to_string(actionID));
    }
    return std::string();
}
