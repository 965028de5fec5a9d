#include "RootServer/Gather/SiteIdMap.h"

#include "RootServer/Gather/GatherErrors.h"
#include "RootServer/Gather/GatherFiles.h"
#include "RootServer/MirrorRequest/GatherLog.h"
#include "RootServer/PlugIn/GatherReplyTemplates.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/URL/URLInfo.h"
#include "Sharewell/XML/XMLLineWriter.h"
#include "Sharewell/XML/XMLTreeParser.h"

namespace {

constexpr std::uint32_t kLegacyRecordHeader = 8;
constexpr std::uint32_t kLegacyTextLimit = 1016;

std::uint32_t LittleEndian32(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

// The value of an element's first attribute as an id.
std::uint32_t FirstAttributeNumber(const XMLNode& element) {
    if (element.GetAttributes().empty()) throw MalformedMapFile();
    return ParseUInt32Numeral(ConstData(element.GetAttributes().front().value));
}

}  // namespace

SiteIdMap::SiteIdMap(const FileLocation& inboxDirectory)
    : mapFilePath_(FileLocation::FileLocationJoin(inboxDirectory, kGatherMapFileName)),
      legacyMapFilePath_(FileLocation::FileLocationJoin(inboxDirectory, kGatherMapFileStem)) {
    Load();
}

std::string SiteIdMap::MakeKey(const std::string& url) {
    const URLInfo info(ConstData(url.data(), url.size()));
    if (!info.HasScheme() || !info.HasAuthority() || !info.HasPath()) return std::string();
    const ConstData path = info.GetPath();
    if (path.size() == 0) return std::string();
    return info.GetScheme().ToString() + "://" + info.GetAuthority().ToString() + path.ToString();
}

std::uint32_t SiteIdMap::FindID(const std::string& url) {
    const std::string key = MakeKey(url);
    if (key.empty()) return 0;
    std::lock_guard<std::mutex> hold(lock_);
    const auto found = entries_.find(key);
    return found == entries_.end() ? 0 : found->second;
}

std::uint32_t SiteIdMap::GetOrCreateID(const std::string& url) {
    const std::string key = MakeKey(url);
    if (key.empty()) return 0;
    std::lock_guard<std::mutex> hold(lock_);
    const auto found = entries_.find(key);
    if (found != entries_.end()) return found->second;
    const std::uint32_t id = nextID_++;
    entries_.emplace(key, id);
    return SaveLocked() ? id : 0;
}

std::uint32_t SiteIdMap::RemoveKey(const std::string& key) {
    std::lock_guard<std::mutex> hold(lock_);
    const auto found = entries_.find(key);
    if (found == entries_.end()) return 0;
    const std::uint32_t id = found->second;
    entries_.erase(found);
    return SaveLocked() ? id : 0;
}

std::uint32_t SiteIdMap::RemoveURL(const std::string& url) {
    const std::string key = MakeKey(url);
    return key.empty() ? 0 : RemoveKey(key);
}

SiteIdMap::Entries SiteIdMap::Snapshot() {
    std::lock_guard<std::mutex> hold(lock_);
    return entries_;
}

std::string SiteIdMap::GetURL(std::uint32_t id) {
    for (const auto& [key, value] : Snapshot()) {
        if (value == id) return key;
    }
    throw NoSuchGatherSiteID();
}

std::string SiteIdMap::GetURLOrText(std::uint32_t id) {
    try {
        return GetURL(id);
    } catch (const NoSuchGatherSiteID&) {
        return "No URL for provided ID.";
    }
}

std::uint32_t SiteIdMap::GetNextID() {
    std::lock_guard<std::mutex> hold(lock_);
    return nextID_;
}

void SiteIdMap::EnsureNextIDAbove(std::uint32_t id) {
    std::lock_guard<std::mutex> hold(lock_);
    if (id == 0xFFFFFFFFu || nextID_ > id) return;
    nextID_ = id + 1;
    SaveLocked();
}

void SiteIdMap::Load() {
    std::lock_guard<std::mutex> hold(lock_);
    entries_.clear();
    if (LoadXMLLocked()) return;
    entries_.clear();
    ImportLegacyLocked();
}

bool SiteIdMap::LoadXMLLocked() {
    try {
        const std::string text = ReadFileToString(mapFilePath_);
        XMLTreeParserPL parser;
        parser.Begin();
        parser.Receive(ConstData(text));
        parser.End();
        if (parser.HasError() || parser.HasOpenElements() || parser.GetRoot() == nullptr) throw MalformedMapFile();
        const XMLNode& root = *parser.GetRoot();
        const std::uint32_t next = FirstAttributeNumber(root);
        Entries read;
        for (const auto& child : root.GetChildren()) {
            const std::uint32_t id = FirstAttributeNumber(*child);
            const std::string& key = child->GetText();
            if (read.count(key) != 0) throw MalformedMapFile();
            if (MakeKey(key).empty()) continue;
            read.emplace(key, id);
        }
        entries_ = std::move(read);
        nextID_ = next;
        return true;
    } catch (...) {
        return false;
    }
}

void SiteIdMap::ImportLegacyLocked() {
    std::uint32_t largest = 0;
    try {
        const std::string bytes = ReadFileToString(legacyMapFilePath_);
        std::size_t at = 0;
        while (at + 4 <= bytes.size()) {
            const std::uint32_t length = LittleEndian32(bytes, at);
            if (length == kLegacyRecordHeader) break;
            if (length < kLegacyRecordHeader || length - kLegacyRecordHeader > kLegacyTextLimit)
                throw MalformedMapFile();
            if (at + 8 > bytes.size()) throw MalformedMapFile();
            const std::uint32_t id = LittleEndian32(bytes, at + 4);
            if (id > largest) largest = id;
            const std::size_t textLength = length - kLegacyRecordHeader;
            if (at + 8 + textLength > bytes.size()) throw MalformedMapFile();
            std::string key = bytes.substr(at + 8, textLength);
            const std::size_t nul = key.find('\0');
            if (nul != std::string::npos) key.resize(nul);
            if (entries_.count(key) != 0) throw MalformedMapFile();
            entries_.emplace(key, id);
            at += length;
        }
    } catch (...) {
        entries_.clear();
    }
    nextID_ = largest == 0xFFFFFFFFu ? largest : largest + 1;
    if (SaveLocked()) {
        try {
            DeleteFileOrDirectoryIfPresent(legacyMapFilePath_);
        } catch (const FileIOError&) {
            GatherLogCurrentException("Unable to delete the converted site id map " +
                                      legacyMapFilePath_.GetSystemPath());
        }
    }
}

bool SiteIdMap::SaveLocked() {
    try {
        const std::string text = MakeXMLDocumentText([this](XMLLineWriter& writer) {
            writer.WriteDeclaration(ConstData("URLtoID"), {{"NextID", std::to_string(nextID_)}});
            for (const auto& [key, id] : entries_) {
                writer.StartElementText(ConstData("UrlToIdPair"), {{"ID", std::to_string(id)}});
                writer.WriteText(ConstData(key));
                writer.EndElement();
            }
        });
        ReplaceFileContents(mapFilePath_, ConstData(text), kGatherFileWriting);
        return true;
    } catch (...) {
        return false;
    }
}
