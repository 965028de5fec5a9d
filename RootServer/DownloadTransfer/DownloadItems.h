#pragma once
// What one download request asks for: its files in order, each with its own
// URL, its declared hash and its declared size.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Sharewell/Base/ConstData.h"

struct DownloadItem {
    std::string url;
    // Empty when the request gives none.
    std::string hashValue;
    // For example "sha1".
    std::string hashAlgorithm;
    // The declared size in decimal digits; empty when unknown.
    std::string size;
    // Only enabled items are downloaded; Add enables every item.
    bool enabled = true;
};

class DownloadItemList {
public:
    // Adds an item. The url is trimmed of blanks, tabs, CR and LF at both
    // ends. The size specification counts only when it begins with "size:"
    // and is not exactly "size:null": the trimmed rest is the size. The hash
    // specification is split at its last colon: the trimmed text before it is
    // the algorithm, the trimmed text after it the value, and a value of
    // exactly "null" becomes empty; without a colon both stay empty.
    DownloadItem& Add(ConstData url, ConstData sizeSpecification, ConstData hashSpecification);

    std::size_t Count() const { return items_.size(); }
    DownloadItem& operator[](std::size_t index) { return items_[index]; }
    const DownloadItem& operator[](std::size_t index) const { return items_[index]; }

    // True only when exactly one item is enabled and its size is given and
    // below the threshold.
    bool IsSmallDownload(std::uint32_t threshold) const;
    // True when an item at the index (from 0) or later is enabled.
    bool HasEnabledItemFrom(std::size_t index) const;

private:
    std::vector<DownloadItem> items_;
};
