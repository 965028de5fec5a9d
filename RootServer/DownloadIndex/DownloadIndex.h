#pragma once
// The indexes of downloadable files that already lie on this machine,
// written by an outside indexer: one maps the SHA-1 of a file's content to
// the path of a local copy, the other a download URL to one. Each is an XML
// document whose root's children are the entries: the value of a child's
// first attribute is the key, its character data the path. A later entry
// with the same key wins; keys compare byte for byte; a child without an
// attribute is skipped. A file is read again only when its modification time
// changes.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

class DownloadIndex {
public:
    // The process's index over _VNTGather_Download_Sha1IndexPath and
    // _VNTGather_Download_UrlIndexPath, read when first used.
    static DownloadIndex& The();

    DownloadIndex(std::string sha1IndexPath, std::string urlIndexPath);

    // The path of a local file with this SHA-1, checked against its digest
    // (case ignored); when the index has none, or a stale one, the indexer
    // is asked once to rebuild it and the reread index decides, unchecked.
    // File errors of the digest check pass on.
    std::string FindFileBySha1(const std::string& sha1);
    // The path of a local copy of the URL; never asks the indexer.
    std::string FindFileByUrl(const std::string& url);

    void RefreshSha1Index();
    void RefreshUrlIndex();
    // Reads an index file into the map; valid tells whether the document was
    // complete.
    static void ReadIndexFile(const std::string& path, std::map<std::string, std::string>& map, bool& valid);

    // How the indexer is asked (tests give their own); by default
    // TriggerIndexerAndWait.
    void SetIndexerTrigger(std::function<void()> trigger) { trigger_ = std::move(trigger); }

private:
    struct Index {
        std::string path;
        std::map<std::string, std::string> map;
        bool valid = false;
        std::int64_t time = 0;
    };
    static void Refresh(Index& index);

    Index sha1_;
    Index url_;
    std::function<void()> trigger_;
};

// Creates or empties the file named by _VNTGather_Indexer_TriggerPath, then
// waits while it exists, 1, 2, 4 ... seconds while the wait stays within
// _VNTGather_Indexer_WaitTime (32), stopping early when stop says so.
void TriggerIndexerAndWait(const std::function<bool()>& stop = {});
