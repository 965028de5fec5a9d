#pragma once
// Who may read which file of the download tree (DownloadContentLocation)
// over HTTP. Agents and relays fetch the finished downloads: <id>\<n> (both
// decimal; "0" is the action's mark of being complete) and the cache's
// <algorithm>\<hash>. The rest holds what the action's requests say, every
// URL with whatever credentials were written into it: the request files
// <id>\dl_<id>[_<servers>] go to the callers the mirror's commands take
// (IsMirrorCallerAllowed) and to the root servers of the replication server
// list, which fetch them for their relay requests; partial and hash files,
// pending, failed and retry files and the cache's error logs only to the
// mirror's callers.

#include <cstdint>
#include <string>

enum class DownloadTreeFile {
    Download,     // served to anyone
    RequestFile,  // the mirror's callers and the replication peers
    Private,      // the mirror's callers
};

// Whether the file at the full path (the server root joined with the request
// path) may go to the client (IPv4, first octet high). A path outside the
// download tree is not this module's to refuse.
bool MayServeDownloadTreeFile(const std::string& fullPath, std::uint32_t clientAddress);

// True when a host of the replication server list (its URL's host, else its
// name) stands for the address.
bool IsReplicationPeer(std::uint32_t address);
