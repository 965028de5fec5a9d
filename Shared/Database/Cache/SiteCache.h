#pragma once
// An in-memory copy of every object of one site, keyed by (object ID,
// Patchel flag), so that a store can rebuild objects, walk the site's tree
// and write it out without asking the database again. The web-reports
// server keeps one for the action site; its refresh merges the changed rows
// in. A cache belongs to the thread that owns its store: it has no lock.

#include <cstddef>
#include <functional>
#include <string>

#include "Database/Objects/DatabaseObject.h"

class ProgressCounter;
class XMLLineWriter;

class SiteCache {
public:
    explicit SiteCache(std::string siteName) : siteName_(std::move(siteName)) {}

    const std::string& GetSiteName() const { return siteName_; }
    std::size_t GetObjectCount() const { return objects_.size(); }
    const DatabaseObjectMap& GetObjects() const { return objects_; }
    const DatabaseObject* Find(const DatabaseObjectKey& key) const;

    // Stores every changed object under its key, replacing a cached one. An
    // object of another site, or one older than the cached version, is
    // reported as a failed requirement (the older one also to "debug") and
    // stored all the same.
    void UpdateSiteContents(const DatabaseObjectMap& changed);

    // In key order, the rows of the objects whose parent is the ID given
    // (the site object, ID 0, is never its own child).
    void ForEachChild(const std::function<void(const CPropertiesRow&)>& visitor, std::int32_t parentID) const;
    // ForEachChild of the parent's ID, for a parent of this site that is not
    // a Patchel; any other parent is reported and has no children.
    void VisitChildren(const std::function<void(const CPropertiesRow&)>& visitor, const CPropertiesRow& parent) const;

    // The estimated bytes held, also written to "store_usage".
    std::size_t LogMemoryUsage() const;

private:
    std::string siteName_;
    DatabaseObjectMap objects_;
};

// Makes `object` a copy of the cached object of the row's key:
// OrvexNotInCacheException when it is missing, NotANumeral or
// OrvexFieldCountException when its "__FieldCount" is missing or wrong.
void LoadFromSiteCache(DatabaseObject& object, const CPropertiesRow& row, const SiteCache& cache);

// Writes the object as an element named by its kind ("DatabaseEntry" with a
// "ContentType" attribute for an unknown kind), with attributes Name, ID,
// Time (seconds since 1970, low 32 bits), User, ParentID and Version and one
// "Field" element per field row; containers (the site object and the trash,
// and multiple-action groups) hold their cached children, written the same
// way. Each object counts one step (UserCancelled on an abort request).
void WriteDatabaseObjectTree(const DatabaseObject& object, XMLLineWriter& writer, ProgressCounter& progress,
                             const SiteCache& cache);
