#include "RootServer/DownloadTransfer/DownloadItems.h"

#include "Sharewell/Base/Numerals.h"

namespace {

bool IsTrimmed(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Trim(std::string_view text) {
    while (!text.empty() && IsTrimmed(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsTrimmed(text.back())) text.remove_suffix(1);
    return std::string(text);
}

}  // namespace

DownloadItem& DownloadItemList::Add(ConstData url, ConstData sizeSpecification, ConstData hashSpecification) {
    DownloadItem item;
    item.url = Trim(url.view());
    const std::string_view size = sizeSpecification.view();
    if (size.substr(0, 5) == "size:" && size != "size:null") item.size = Trim(size.substr(5));
    const std::string_view hash = hashSpecification.view();
    const std::size_t colon = hash.rfind(':');
    if (colon != std::string_view::npos) {
        item.hashAlgorithm = Trim(hash.substr(0, colon));
        item.hashValue = Trim(hash.substr(colon + 1));
        if (item.hashValue == "null") item.hashValue.clear();
    }
    items_.push_back(std::move(item));
    return items_.back();
}

bool DownloadItemList::IsSmallDownload(std::uint32_t threshold) const {
    const DownloadItem* only = nullptr;
    for (const DownloadItem& item : items_) {
        if (!item.enabled) continue;
        if (only) return false;
        only = &item;
    }
    if (!only || only->size.empty()) return false;
    return ParseUnsignedDecimal(ConstData(only->size)) < threshold;
}

bool DownloadItemList::HasEnabledItemFrom(std::size_t index) const {
    for (; index < items_.size(); ++index) {
        if (items_[index].enabled) return true;
    }
    return false;
}
