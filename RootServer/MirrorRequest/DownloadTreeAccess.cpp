/*
 * Decides whether a file may be served to a client by where it lies in the download tree.
 * MayServeDownloadTreeFile cuts the configured location off the full path, has
 * ClassifyDownloadTreeFile sort the rest by its names alone, and then checks the client's address
 * as the kind demands. The disk is not consulted, so a missing file is judged like a present one.
 */
#include "RootServer/MirrorRequest/DownloadTreeAccessInternal.h"

#include <algorithm>
#include <vector>

#include "RootServer/ClientRegister/ClientRegistrationList.h"
#include "RootServer/ClientRegister/PeerAccess.h"
#include "RootServer/DownloadTransfer/DownloadHash.h"
#include "RootServer/MirrorRequest/MirrorRequestCommands.h"
#include "RootServer/RelaySettings/RelaySettings.h"
#include "Sharewell/Base/TextCompare.h"

namespace {

std::vector<std::string> Segments(const std::string& path) {
    std::vector<std::string> segments;
    std::string current;
    // The added "/" closes the last segment. Empty segments are dropped, so "/12/0" and "12\0"
    // both give "12" and "0".
    for (char c : path + "/") {
        if (c == '/' || c == '\\') {
            if (!current.empty()) segments.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    return segments;
}

bool IsDecimal(const std::string& text) {
    // all_of is true for an empty text, hence the separate test.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool StartsWithIgnoringCase(const std::string& text, const char* prefix) {
    const std::size_t length = std::char_traits<char>::length(prefix);
    // The length is compared first because the view of the prefix's length must not reach past the
    // text.
    return text.size() >= length && EqualsIgnoringCase(ConstData(text.data(), length), ConstData(prefix));
}

// The path below the location, compared as the relay compares it ("\" and
// "/" alike, letter case ignored); false when the path is not below it.
bool PathBelow(const std::string& location, const std::string& path, std::string& relative) {
    std::string base = location;
    std::string full = path;
    std::replace(base.begin(), base.end(), '\\', '/');
    std::replace(full.begin(), full.end(), '\\', '/');
    while (!base.empty() && base.back() == '/') base.pop_back();
    // The separator right after the base keeps a sibling out: with the base "/data/store", the
    // path "/data/storex/12/1" has an "x" there and is not below it.
    if (base.empty() || full.size() <= base.size() || full[base.size()] != '/' ||
        !EqualsIgnoringCase(ConstData(full.data(), base.size()), ConstData(base)))
        return false;
    // Keeps the leading "/", which Segments drops.
    relative = full.substr(base.size());
    return true;
}

}  // namespace

DownloadTreeFile ClassifyDownloadTreeFile(const std::string& relativePath) {
    const std::vector<std::string> segments = Segments(relativePath);
    // Servable files lie exactly one folder deep; "12/1/x" has three segments and stays private.
    if (segments.size() != 2) return DownloadTreeFile::Private;
    const std::string& folder = segments[0];
    const std::string& name = segments[1];
    // Within an action's folder only a wholly decimal name is a download, so "1" is one but the
    // partial "1_tmp" is not.
    if (IsDecimal(folder)) {
        if (IsDecimal(name)) return DownloadTreeFile::Download;
        if (StartsWithIgnoringCase(name, "dl_")) return DownloadTreeFile::RequestFile;
        return DownloadTreeFile::Private;
    }
    // The cache by hash: only its own names, never its error logs.
    if ((EqualsIgnoringCase(ConstData(folder), ConstData("sha1")) ||
         EqualsIgnoringCase(ConstData(folder), ConstData("sha256"))) &&
        IsWellFormedHashValue(folder, name))
        return DownloadTreeFile::Download;
    return DownloadTreeFile::Private;
}

bool IsReplicationPeer(std::uint32_t address) {
    return IsReplicationServerAddress(address, ClientRegistrationList::The());
}

bool MayServeDownloadTreeFile(const std::string& fullPath, std::uint32_t clientAddress) {
    std::string relative;
    if (!PathBelow(GetDownloadContentLocation(), fullPath, relative)) return true;
    switch (ClassifyDownloadTreeFile(relative)) {
        case DownloadTreeFile::Download: return true;
        case DownloadTreeFile::RequestFile:
            // Peers are let in for this kind only; the private files below stay closed to them.
            return IsMirrorCallerAllowed(clientAddress) || IsReplicationPeer(clientAddress);
        case DownloadTreeFile::Private: break;
    }
    return IsMirrorCallerAllowed(clientAddress);
}
