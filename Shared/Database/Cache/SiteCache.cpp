/*
 * Keeps the objects of one site in memory, keyed by ID and kind, and writes them out as an XML
 * tree. UpdateSiteContents merges changed objects in; the other methods only read. The tree is not
 * stored: children are found by comparing each object's ParentID, and WriteDatabaseObjectTree
 * calls itself for each child it loads from the cache. The cache therefore has to be filled before
 * a tree is written.
 */
#include "Database/Cache/SiteCache.h"

#include "Database/Objects/FieldCount.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/Log/PerformanceScope.h"
#include "Sharewell/Log/ProgressCounter.h"
#include "Sharewell/Log/RequirementCheck.h"
#include "Sharewell/XML/XMLLineWriter.h"

const DatabaseObject* SiteCache::Find(const DatabaseObjectKey& key) const {
    const auto found = objects_.find(key);
    return found == objects_.end() ? nullptr : &found->second;
}

// Merges the changes in: objects not mentioned stay as they are. An older version is reported but
// still replaces the newer one, so the cache follows whatever was passed last.
void SiteCache::UpdateSiteContents(const DatabaseObjectMap& changed) {
    PerformanceScope scope("SiteCache::UpdateSiteContents");
    for (const auto& [key, incoming] : changed) {
        REQUIREMENT(incoming.GetSiteName() == siteName_);
        const auto cached = objects_.find(key);
        if (cached != objects_.end() && incoming.Version < cached->second.Version) {
            REQUIREMENT(false);
            LogStream("debug") << "WARNING: properties row (" << key.first << ", " << (key.second ? 1 : 0)
                               << ") version " << FormatManyVersion(cached->second.Version)
                               << " in site cache overwritten by version " << FormatManyVersion(incoming.Version)
                               << ".";
        }
        objects_.insert_or_assign(key, incoming);
    }
}

// Scans the whole cache for each parent. The site object is left out, since it could otherwise
// turn up as its own child and the tree writer would never finish; a Patchel with the same ID is a
// different object and stays in.
void SiteCache::ForEachChild(const std::function<void(const CPropertiesRow&)>& visitor, std::int32_t parentID) const {
    for (const auto& [key, object] : objects_) {
        if (object.ParentID == parentID && (object.ID != kSiteObjectID || object.IsPatchel)) visitor(object.GetRow());
    }
}

void SiteCache::VisitChildren(const std::function<void(const CPropertiesRow&)>& visitor,
                              const CPropertiesRow& parent) const {
    // Both checks run before either result is used, so a parent that breaks both rules has both
    // reported. In either case no child is visited.
    const bool sameSite = REQUIREMENT(parent.GetSiteName() == siteName_);
    const bool notPatchel = REQUIREMENT(!parent.GetIsPatchel());
    if (sameSite && notPatchel) ForEachChild(visitor, static_cast<std::int32_t>(parent.ID));
}

std::size_t SiteCache::LogMemoryUsage() const {
    std::size_t rows = 0;
    std::size_t fields = 0;
    for (const auto& [key, object] : objects_) {
        // The qualified call takes the row part alone; the fields are added up separately below.
        rows += 565 + object.CPropertiesRow::GetMemoryUsage();
        fields += 12;
        for (const DatabaseField& field : object.Fields) fields += 16 + field.GetMemoryUsage();
    }
    if (LogManager::IsLogEnabled("store_usage")) {
        LogStream("store_usage") << "property rows: " << objects_.size() << ", memory usage: " << rows;
        LogStream("store_usage") << "field rows: " << objects_.size() << ", memory usage: " << fields;
    }
    return rows + fields;
}

// Copies the cached object for a row. If there is none it throws and leaves the target as it was.
void LoadFromSiteCache(DatabaseObject& object, const CPropertiesRow& row, const SiteCache& cache) {
    const DatabaseObject* cached = cache.Find(GetObjectKey(row));
    if (cached == nullptr) throw OrvexNotInCacheException(row);
    object = *cached;
    RequireConsistentFieldCount(object);
}

namespace {

bool IsContainer(const DatabaseObject& object) {
    // The two special IDs count only for objects that are not Patchels, because a Patchel may have
    // the same number.
    if (!object.IsPatchel && (object.ID == kSiteObjectID || object.ID == kTrashObjectID)) return true;
    return object.ContentType == kContentTypeMultipleActionGroup;
}

std::string UnixSeconds(const ZonedTime& time) {
    const std::int64_t seconds = Instant::FromZonedTime(time).GetSeconds();
    // Keeps the low 32 bits, so a time one second before 1970 is written as 4294967295.
    return FormatUnsignedDecimal(static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds)));
}

}  // namespace

void WriteDatabaseObjectTree(const DatabaseObject& object, XMLLineWriter& writer, ProgressCounter& progress,
                             const SiteCache& cache) {
    std::string kind = object.GetKindName();
    XMLAttributeList attributes = {
        {"Name", object.Name},
        {"ID", FormatUnsignedDecimal(object.ID)},
        {"Time", UnixSeconds(object.CreationTime)},
        {"User", object.UserName},
        {"ParentID", NumeralFormatter::NumeralFormatterInt64(object.ParentID).GetData().ToString()},
        {"Version", FormatManyVersion(object.Version)},
    };
    // A content type without a name of its own gets a general element, with the number added so
    // that it is not lost.
    if (kind.empty()) {
        kind = "DatabaseEntry";
        attributes.push_back({"ContentType", FormatUnsignedDecimal(object.ContentType)});
    }
    writer.StartElementText(ConstData(kind), attributes);
    for (const DatabaseField& field : object.Fields) {
        writer.StartElementText("Field", {{"Name", field.Name}, {"Number", FormatUnsignedDecimal(field.Number)}});
        // XML cannot hold a null character, so the contents are written only up to the first one.
        const std::size_t nul = field.Contents.find('\0');
        writer.WriteText(ConstData(field.Contents.data(), nul == std::string::npos ? field.Contents.size() : nul));
        writer.EndElement();
    }
    progress.Step();
    if (IsContainer(object)) {
        std::vector<CPropertiesRow> children;
        // The rows are collected first, so the recursion starts after the scan of the cache has
        // ended. The children are written before this element is closed, which nests them inside
        // it.
        cache.VisitChildren([&](const CPropertiesRow& row) { children.push_back(row); }, object);
        for (const CPropertiesRow& row : children) {
            DatabaseObject child;
            LoadFromSiteCache(child, row, cache);
            WriteDatabaseObjectTree(child, writer, progress, cache);
        }
    }
    writer.EndElement();
}
