#pragma once
// Where a job's items are fetched from: the parent by hash, the parent by
// action and index, and the item's own URL, in that order, each when allowed;
// and the proxy of the plain HTTP transport.

#include <cstdint>
#include <string>

#include "RootServer/DownloadTransfer/DownloadItems.h"
#include "Windows/GetPost/GetPostConnectionSettings.h"

class DownloadSourceConfiguration {
public:
    // Also sets single source.
    void SetBase(const std::string& baseUrl, std::uint64_t actionId);
    void SetTryHashUrl(bool on) { tryHashUrl_ = on; }
    void SetAllowOriginalUrl(bool on) { allowOriginalUrl_ = on; }
    void SetSingleSource(bool on) { singleSource_ = on; }
    void SetProxy(const std::string& user, const std::string& password, const std::string& host, std::uint16_t port);
    void ResetAttempts() { attempt_ = 0; }

    // The next URL to try for item n (from 1), or false when none is left.
    // Single source: the parent's baseUrl/actionId/n (the item's URL without
    // a parent), once. Otherwise: baseUrl/algorithm/hash when asked to and
    // the hash is given; then baseUrl/actionId/n; then, when allowed, the
    // item's own URL.
    bool NextUrl(std::string& url, int n, const DownloadItem& item, const std::string& hashValue,
                 const std::string& hashAlgorithm);

    // The connection settings of the plain HTTP transport: the proxy only.
    GetPostConnectionSettings MakeConnectionSettings() const;

private:
    bool singleSource_ = true;
    std::string baseUrl_;
    std::uint64_t actionId_ = 0;
    int attempt_ = 0;
    bool tryHashUrl_ = false;
    bool allowOriginalUrl_ = false;
    std::string proxyUser_;
    std::string proxyPassword_;
    std::string proxyHost_;
    std::uint16_t proxyPort_ = 0;
};
