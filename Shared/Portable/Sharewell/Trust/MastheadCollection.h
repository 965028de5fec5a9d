#pragma once
// A thread-safe list of mastheads, one per gather URL.

#include <cstddef>
#include <functional>
#include <list>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Threads/CriticalSection.h"
#include "Sharewell/Trust/MastheadItem.h"

// "A masthead was requested which does not exist."
class MastheadDoesNotExistException : public ExceptionPL {
public:
    MastheadDoesNotExistException();
};

// Mastheads are identified by their gather URL, compared without regard to
// ASCII case; adding one with a known gather URL replaces the older one.
// Items go in and come out as copies; every operation holds the
// collection's critical section, the copy included.
class MastheadCollection {
public:
    MastheadCollection() = default;
    // Uses these anchors instead of the process-wide ones for every load.
    explicit MastheadCollection(const MastheadTrustAnchors& anchors);
    MastheadCollection(const MastheadCollection&) = delete;
    MastheadCollection& operator=(const MastheadCollection&) = delete;

    // Loads and verifies the file (MastheadItem::Load with the options),
    // removes the mastheads with the same gather URL and appends a copy.
    // Failures of the load pass through and leave the collection alone.
    MastheadItem AddMastheadFile(const FileLocation& location, unsigned options);
    // Adds a loaded masthead the same way.
    void Add(const MastheadItem& masthead);

    // MastheadDoesNotExistException when none matches. The site name is
    // compared exactly.
    MastheadItem FindByGatherURL(ConstData url) const;
    MastheadItem FindBySiteName(ConstData siteName) const;
    bool ContainsGatherURL(ConstData url) const;
    // Removes every masthead with that gather URL; returns how many.
    std::size_t RemoveGatherURL(ConstData url);

    std::size_t GetCount() const;
    // Calls the visitor with each masthead, in order, under the lock.
    void ForEach(const std::function<void(const MastheadItem&)>& visitor) const;

private:
    bool ContainsGatherURLUnlocked(ConstData url) const;
    std::size_t RemoveGatherURLUnlocked(ConstData url);

    mutable CriticalSection section_;
    std::list<MastheadItem> mastheads_;
    const MastheadTrustAnchors* anchors_ = nullptr;
};

// The process-wide collection.
MastheadCollection& GetGlobalMastheadCollection();

// True for names ending in ".pxm", ".epxm" or ".apxm" (ASCII case ignored).
bool IsMastheadFileName(ConstData name);

// Adds every masthead file of the folder with all four kinds of signer
// (options 15), in the order the folder lists them; a file that cannot be
// read or verified is skipped (and handed to `skipped` when given). Returns
// how many were added.
std::size_t LoadMastheadsFromDirectory(const FileLocation& folder, MastheadCollection& collection,
                                       const std::function<void(const FileLocation&)>& skipped = {});
