#pragma once
// The process-wide list of the modules the relevance host loaded (the engine
// first, then the inspector libraries in load order), each with the module
// name of its version block. Inspector contexts look libraries up in it.

#include <cstddef>
#include <string>

#include "Sharewell/Base/BlockStack.h"

// A loaded module, as the system's loader gives it.
using LoadedModule = void*;

class LoadedLibraryList {
public:
    // The list, built on first use; it lives until the process ends.
    static LoadedLibraryList& Instance();

    LoadedLibraryList() = default;
    LoadedLibraryList(const LoadedLibraryList&) = delete;
    LoadedLibraryList& operator=(const LoadedLibraryList&) = delete;

    void Add(LoadedModule module, const std::string& moduleName);
    // The module of the first entry whose name has exactly these bytes
    // (letter case counts), or null.
    LoadedModule FindByName(const char* text, std::size_t length) const;
    // The module of the entry at index (0 is the first loaded), or null.
    LoadedModule GetModule(std::size_t index) const;
    std::size_t GetCount() const { return entries_.GetCount(); }

    // Unloads every module, last loaded first, and empties the list. Servers
    // keep their modules to the end; tests and tools that unload call this.
    void UnloadAll();

private:
    struct Entry {
        LoadedModule module;
        std::string name;
    };

    BlockStack<Entry> entries_{2};
};
