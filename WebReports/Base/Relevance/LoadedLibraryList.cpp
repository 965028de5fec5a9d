/*
 * Keeps loaded modules on a stack in load order, so lookups run from the oldest entry and
 * unloading from the newest.
 */
#include "WebReports/Base/Relevance/LoadedLibraryList.h"

#include <dlfcn.h>

#include <string_view>

LoadedLibraryList& LoadedLibraryList::Instance() {
    static LoadedLibraryList list;
    return list;
}

void LoadedLibraryList::Add(LoadedModule module, const std::string& moduleName) {
    entries_.Push(Entry{module, moduleName});
}

// With duplicate names the earliest loaded module wins.
LoadedModule LoadedLibraryList::FindByName(const char* text, std::size_t length) const {
    const std::string_view wanted(text, length);
    for (std::size_t i = 0; i < entries_.GetCount(); ++i) {
        const Entry& entry = entries_.ElementAt(i);
        if (entry.name == wanted) return entry.module;
    }
    return nullptr;
}

LoadedModule LoadedLibraryList::GetModule(std::size_t index) const {
    return index < entries_.GetCount() ? entries_.ElementAt(index).module : nullptr;
}

void LoadedLibraryList::UnloadAll() {
    while (!entries_.IsEmpty()) {
        // The handle is closed before Pop, which discards the entry holding it.
        dlclose(entries_.Top().module);
        entries_.Pop();
    }
}
