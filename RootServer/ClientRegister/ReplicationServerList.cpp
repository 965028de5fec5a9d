#include "RootServer/ClientRegister/ReplicationServerList.h"

#include "RootServer/ClientRegister/ReplicationFormats.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Time/TimeIntervalText.h"
#include "Sharewell/Time/TimeParser.h"
#include "Sharewell/Time/ZonedTime.h"
#include "Sharewell/URL/URLInfo.h"
#include "Sharewell/XML/XMLTreeParser.h"

namespace {

constexpr std::uint32_t kDefaultServerPort = 52311;
constexpr std::size_t kServerListPieceSize = 2048;

std::string Attribute(const XMLNode& element, const char* name) {
    const std::string* value = element.FindAttribute(name);
    return value ? *value : std::string();
}

bool PathExists(const FileLocation& location) { return FileItem().Find(location); }

[[noreturn]] void ThrowParsingError() { throw ExceptionPL("Invalid ReplicationServerList File: parsing error\n"); }

}  // namespace

ReplicationServerEntry ReadReplicationServerEntry(const XMLNode& element) {
    ReplicationServerEntry entry;
    entry.serverID = ParseUInt32Numeral(ConstData(Attribute(element, "ServerID")));
    std::string url = Attribute(element, "ServerURL");
    entry.serverName = Attribute(element, "ServerName");
    const std::string port = Attribute(element, "ServerPort");
    entry.serverPort = port.empty() ? kDefaultServerPort : ParseUInt32Numeral(ConstData(port));
    const std::string interval = Attribute(element, "RefreshInterval");
    if (!interval.empty()) entry.refreshInterval = ParseTimeInterval(ConstData(interval));
    const std::string updated = Attribute(element, "LastUpdateTime");
    if (!updated.empty()) entry.lastUpdateTime = Instant::FromZonedTime(ParseZonedTime(ConstData(updated)));
    const std::string lastServer = Attribute(element, "LastUpdateServerID");
    if (!lastServer.empty()) entry.lastUpdateServerID = ParseUInt32Numeral(ConstData(lastServer));
    entry.connected = EqualsIgnoringCase(ConstData(Attribute(element, "Connected")), ConstData("Yes"));

    if (url.empty()) {
        if (entry.serverName.empty())
            throw ExceptionPL("No serverURL, nor ServerName, specified in ReplicationServerList XML");
        entry.serverURL = "http://" + entry.serverName + ":" + FormatUnsignedDecimal(entry.serverPort) + "/";
    } else {
        if (url.back() != '/') url.push_back('/');
        entry.serverURL = url;
        const URLInfo info{ConstData(entry.serverURL)};
        entry.serverName = info.GetHost().ToString();
        entry.serverPort = info.HasPort() ? static_cast<std::uint32_t>(info.GetPort()) : 80u;
    }
    return entry;
}

void ReplicationServerList::SetPathAndLoad(const std::string& path) {
    entries_.clear();
    path_ = path;
    Load();
}

std::string ReplicationServerList::GetBackupPath() const {
    return FileLocation::FileLocationJoin(FileLocation(path_).GetDirectory(), "ReplicationServerList.bak").str();
}

void ReplicationServerList::Load() {
    entries_.clear();
    const FileLocation location(path_);
    if (!PathExists(location)) {
        const FileLocation backup(GetBackupPath());
        if (!PathExists(backup)) return;
        CopyFileReplacing(backup, location);
        if (!PathExists(location)) return;
    }

    XMLTreeParserPL parser(ReplicationDocumentLimits());
    parser.Begin();
    {
        FileReadingPath file(location);
        char buffer[kServerListPieceSize];
        std::uint64_t position = 0;
        while (true) {
            const std::size_t count = file.ReadAt(position, MutableData(buffer, sizeof buffer));
            if (count == 0) break;
            parser.Receive(ConstData(buffer, count));
            position += count;
        }
    }
    parser.End();
    if (parser.HasError() || parser.HasOpenElements() || !parser.GetRoot()) ThrowParsingError();

    for (const auto& child : parser.GetRoot()->GetChildren()) {
        ReplicationServerEntry entry = ReadReplicationServerEntry(*child);
        if (entries_.count(entry.serverID)) {
            entries_.clear();
            throw ExceptionPL("Invalid ReplicationServerList File: duplicate server id\n");
        }
        entries_.emplace(entry.serverID, std::move(entry));
    }
}

const ReplicationServerEntry& ReplicationServerList::Get(std::uint32_t serverID) const {
    const auto found = entries_.find(serverID);
    if (found == entries_.end()) throw ExceptionPL("ReplicationServerList Error: ID Not Found");
    return found->second;
}
