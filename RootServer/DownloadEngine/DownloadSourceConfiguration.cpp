/*
 * Hands out an item's URLs one per call and keeps its place in attempt_ between the calls.
 * ResetAttempts has to come before each new item, or NextUrl goes on where the item before it
 * stopped. The proxy values are only kept until MakeConnectionSettings passes them on.
 */
#include "RootServer/DownloadEngine/DownloadSourceConfiguration.h"

#include "RootServer/DownloadTransfer/DownloadHash.h"

void DownloadSourceConfiguration::SetBase(const std::string& baseUrl, std::uint64_t actionId) {
    baseUrl_ = baseUrl;
    actionId_ = actionId;
    singleSource_ = true;
}

void DownloadSourceConfiguration::SetProxy(const std::string& user, const std::string& password,
                                           const std::string& host, std::uint16_t port) {
    proxyUser_ = user;
    proxyPassword_ = password;
    proxyHost_ = host;
    proxyPort_ = port;
}

bool DownloadSourceConfiguration::NextUrl(std::string& url, int n, const DownloadItem& item,
                                          const std::string& hashValue, const std::string& hashAlgorithm) {
    const std::string byIndex = baseUrl_ + "/" + std::to_string(actionId_) + "/" + std::to_string(n);
    if (singleSource_) {
        if (attempt_ != 0) return false;
        attempt_ = 1;
        url = baseUrl_.empty() ? item.url : byIndex;
        return true;
    }
    if (attempt_ == 0) {
        attempt_ = 1;
        if (!baseUrl_.empty() && tryHashUrl_ && IsHashValueGiven(hashValue)) {
            url = baseUrl_ + "/" + hashAlgorithm + "/" + hashValue;
            return true;
        }
    }
    if (attempt_ == 1) {
        attempt_ = 2;
        if (!baseUrl_.empty()) {
            url = byIndex;
            return true;
        }
    }
    if (attempt_ == 2) {
        attempt_ = 3;
        if (!allowOriginalUrl_) return false;
        url = item.url;
        return true;
    }
    return false;
}

GetPostConnectionSettings DownloadSourceConfiguration::MakeConnectionSettings() const {
    return GetPostConnectionSettings(proxyUser_.c_str(), proxyPassword_.c_str(), nullptr, nullptr, proxyHost_.c_str(),
                                     proxyPort_);
}
