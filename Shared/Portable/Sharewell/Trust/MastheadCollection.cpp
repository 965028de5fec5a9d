/*
 * Keeps mastheads in a list behind one lock and finds them by a linear search. The public methods
 * take the lock, and those named Unlocked expect it to be held already, so that a removal and the
 * append after it form one step for other threads. Both ways of adding remove the same gather URL
 * first, which keeps each URL in the list once. The folder loader at the end feeds files through
 * AddMastheadFile one at a time.
 */
#include "Sharewell/Trust/MastheadCollection.h"

#include <mutex>

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Files/DirectoryIterator.h"

MastheadDoesNotExistException::MastheadDoesNotExistException()
    : ExceptionPL("A masthead was requested which does not exist.") {}

// Keeps only the address, so the anchors must outlive the collection.
MastheadCollection::MastheadCollection(const MastheadTrustAnchors& anchors) : anchors_(&anchors) {}

MastheadItem MastheadCollection::AddMastheadFile(const FileLocation& location, unsigned options) {
    // Held while the file is loaded and verified as well, so other callers wait for that work.
    std::lock_guard<CriticalSection> hold(section_);
    MastheadItem masthead;
    if (anchors_ != nullptr) {
        masthead.Load(location, options, *anchors_);
    } else {
        masthead.Load(location, options);
    }
    // Has to follow the load: if that throws, the older masthead is still in the list.
    RemoveGatherURLUnlocked(masthead.GetGatherURL());
    mastheads_.push_back(masthead);
    return masthead;
}

void MastheadCollection::Add(const MastheadItem& masthead) {
    std::lock_guard<CriticalSection> hold(section_);
    RemoveGatherURLUnlocked(masthead.GetGatherURL());
    mastheads_.push_back(masthead);
}

MastheadItem MastheadCollection::FindByGatherURL(ConstData url) const {
    std::lock_guard<CriticalSection> hold(section_);
    for (const MastheadItem& masthead : mastheads_) {
        // The copy is made before the guard releases the lock, so a later removal cannot affect
        // what the caller gets.
        if (EqualsIgnoringCase(masthead.GetGatherURL(), url)) return masthead;
    }
    throw MastheadDoesNotExistException();
}

MastheadItem MastheadCollection::FindBySiteName(ConstData siteName) const {
    std::lock_guard<CriticalSection> hold(section_);
    for (const MastheadItem& masthead : mastheads_) {
        if (masthead.GetSiteName() == siteName.view()) return masthead;
    }
    throw MastheadDoesNotExistException();
}

bool MastheadCollection::ContainsGatherURL(ConstData url) const {
    std::lock_guard<CriticalSection> hold(section_);
    return ContainsGatherURLUnlocked(url);
}

bool MastheadCollection::ContainsGatherURLUnlocked(ConstData url) const {
    for (const MastheadItem& masthead : mastheads_) {
        if (EqualsIgnoringCase(masthead.GetGatherURL(), url)) return true;
    }
    return false;
}

std::size_t MastheadCollection::RemoveGatherURL(ConstData url) {
    std::lock_guard<CriticalSection> hold(section_);
    return RemoveGatherURLUnlocked(url);
}

std::size_t MastheadCollection::RemoveGatherURLUnlocked(ConstData url) {
    // Relies on the C++20 form of remove_if, which returns the number of items removed.
    return mastheads_.remove_if(
        [url](const MastheadItem& masthead) { return EqualsIgnoringCase(masthead.GetGatherURL(), url); });
}

std::size_t MastheadCollection::GetCount() const {
    std::lock_guard<CriticalSection> hold(section_);
    return mastheads_.size();
}

void MastheadCollection::ForEach(const std::function<void(const MastheadItem&)>& visitor) const {
    std::lock_guard<CriticalSection> hold(section_);
    // A slow visitor keeps all other users of the collection waiting.
    for (const MastheadItem& masthead : mastheads_) visitor(masthead);
}

MastheadCollection& GetGlobalMastheadCollection() {
    // Called first on purpose: statics are destroyed in reverse order of construction, so any
    // static this call creates outlives the collection.
    MastheadTrustAnchors::GetInstance();
    static MastheadCollection collection;
    return collection;
}

bool IsMastheadFileName(ConstData name) {
    const std::string_view text = name.view();
    for (const std::string_view suffix :
         {std::string_view(".pxm"), std::string_view(".epxm"), std::string_view(".apxm")}) {
        // The strict comparison demands at least one character before the suffix: "a.pxm" counts,
        // a file named just ".pxm" does not.
        if (text.size() > suffix.size() && EqualsIgnoringCase(text.substr(text.size() - suffix.size()), suffix)) {
            return true;
        }
    }
    return false;
}

// The lock is taken per file, not for the whole folder, so other threads can see a partly loaded
// collection. An exception from the skipped callback ends the loading, and mastheads added before
// it stay.
std::size_t LoadMastheadsFromDirectory(const FileLocation& folder, MastheadCollection& collection,
                                       const std::function<void(const FileLocation&)>& skipped) {
    std::size_t added = 0;
    for (DirectoryIterator entry(folder, "*"); entry.IsValid(); entry.Next()) {
        const std::string name = entry->GetName();
        if (!IsMastheadFileName(name)) continue;
        const FileLocation path = FileLocation::FileLocationJoin(folder, name.c_str());
        try {
            collection.AddMastheadFile(path, MastheadKindAll);
            // Counts successful loads, not growth: two files with the same gather URL count as 2
            // but leave one masthead, the later one.
            ++added;
        } catch (const std::exception&) {
            // Unable to authenticate this masthead: the others still count.
            if (skipped) skipped(path);
        }
    }
    return added;
}
