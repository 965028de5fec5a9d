#include "ReportIngest/Replication/ReplicationServerList.h"

#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/Pipeline/LineMaker.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/Time/TimeIntervalText.h"
#include "Sharewell/Time/TimeText.h"
#include "Sharewell/URL/URLInfo.h"
#include "Sharewell/XML/XMLLineWriter.h"

namespace Replication {

void ReplicationServerList::AddServer(std::int32_t serverID, const std::string& serverURL, TimeInterval refreshInterval,
                                      std::int32_t lastUpdateServerID) {
    const auto key = static_cast<std::uint32_t>(serverID);
    if (entries_.count(key) != 0) return;
    ReplicationServerListEntry entry;
    entry.ServerID = serverID;
    entry.ServerURL = serverURL;
    entry.RefreshInterval = refreshInterval;
    entry.LastUpdateServerID = lastUpdateServerID;
    entry.LastUpdateTime = GetCurrentInstant();
    entry.Connected = true;
    const URLInfo url{ConstData(entry.ServerURL)};
    const ConstData host = url.GetHost();
    entry.host = host.ToString();
    entry.port = url.HasPort() ? url.GetPort() : 80;
    entries_.emplace(key, std::move(entry));
}

void ReplicationServerList::SetConnected(std::int32_t serverID, bool connected) {
    const auto found = entries_.find(static_cast<std::uint32_t>(serverID));
    if (found != entries_.end()) found->second.Connected = connected;
}

void ReplicationServerList::WriteXML(const FileLocation& location) const {
    FileWritingPath file;
    file.Create(location);
    FileDataSink sink(file);
    LineFlattener lines(ConstData("\r\n"), sink);
    XMLLineWriter writer(lines, 0);
    writer.WriteDeclaration(ConstData("ReplicationServerList"), {});
    for (const auto& [id, entry] : entries_) {
        writer.StartElementText(ConstData("ReplicationServer"),
                                {{"ServerID", std::to_string(entry.ServerID)},
                                 {"ServerURL", entry.ServerURL},
                                 {"RefreshInterval", FormatTimeInterval(entry.RefreshInterval)},
                                 {"LastUpdateTime", FormatInstant(entry.LastUpdateTime, 0)},
                                 {"LastUpdateServerID", std::to_string(entry.LastUpdateServerID)},
                                 {"Connected", entry.Connected ? "Yes" : "No"}});
        writer.EndElement();
    }
    writer.Finish();
}

}  // namespace Replication
