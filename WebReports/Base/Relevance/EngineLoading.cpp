/*
 * Loads the engine and then the inspector libraries of an installation folder, reading each file's
 * version block before the module is opened. An engine failure ends the load with false, while a
 * failed inspector library is reported and passed over. Two process-wide objects carry the result:
 * the entry-point table, through which the engine is called, and the module list, which holds the
 * handles until unloading. This code takes no lock around either, so loading has to finish before
 * evaluations start.
 */
#include "WebReports/Base/Relevance/EngineLoadingInternal.h"

#include <dlfcn.h>

#include <algorithm>
#include <vector>

#include "Platform/Engine/ModuleVersionNote.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/FileItem.h"
#include "WebReports/Base/Relevance/EngineEntryPointTable.h"
#include "WebReports/Base/Relevance/LoadedLibraryList.h"
#include "Windows/System/ExecutableDirectory.h"

namespace {

const std::string kVerifyInstallation = "\n\nPlease verify correct installation of Vantrel.";

// An empty std::function would throw when called, so the test is what lets callers pass {} to stay
// silent.
void Report(const LoadFailureReporter& reporter, const std::string& message) {
    if (reporter) reporter(message);
}

ModuleVersion RequiredVersion() { return ParseVersionText(kRequiredModuleVersion, sizeof(kRequiredModuleVersion) - 1); }

// RTLD_NOW binds the module's undefined functions during the load, so a missing one gives null
// here instead of ending the process at a later call. RTLD_LOCAL keeps its symbols from resolving
// references of modules loaded afterwards.
void* LoadModule(const FileLocation& path) { return dlopen(path.GetSystemPath().c_str(), RTLD_NOW | RTLD_LOCAL); }

}  // namespace

// The outputs count only after true: version is already written when a missing ModuleName makes
// the result false.
bool ReadModuleVersionInfo(const FileLocation& path, ModuleVersion& version, std::string& moduleName) {
    ModuleVersionValues values;
    if (!ReadModuleVersionNote(path.GetSystemPath(), values)) return false;
    const std::string* fileVersion = FindModuleVersionValue(values, "FileVersion");
    if (fileVersion == nullptr) return false;
    std::string text = *fileVersion;
    while (!text.empty() && text.back() == '\0') text.pop_back();
    const ModuleVersion parsed = ParseVersionText(text.data(), text.size());
    if (parsed.count != 4) return false;
    version = parsed;
    const std::string* name = FindModuleVersionValue(values, "ModuleName");
    if (name == nullptr) return false;
    moduleName = *name;
    return true;
}

bool BindEngineEntryPoints(const FileLocation& enginePath, const std::string& moduleName) {
    void* module = LoadModule(enginePath);
    if (module == nullptr) return false;
    EngineEntryPointTable table;
    // Names are resolved into a local table, so a module lacking one leaves the process-wide table
    // as it was.
    if (!ResolveEngineEntryPoints([module](const char* name) { return dlsym(module, name); }, table)) {
        dlclose(module);
        return false;
    }
    BoundEngineEntryPoints() = table;
    // From here the list holds the handle, and UnloadAll closes it.
    LoadedLibraryList::Instance().Add(module, moduleName);
    return true;
}

bool LoadEngine(const FileLocation& enginePath, const LoadFailureReporter& reporter) {
    FileItem item;
    if (!item.Find(enginePath)) {
        Report(reporter, std::string("Cannot locate '") + kEngineFileName + "'." + kVerifyInstallation);
        return false;
    }
    const ModuleVersion required = RequiredVersion();
    ModuleVersion version;
    std::string moduleName;
    if (!ReadModuleVersionInfo(enginePath, version, moduleName) || !version.MatchesFirstThree(required)) {
        Report(reporter, std::string("Invalid '") + kEngineFileName + "'." + kVerifyInstallation);
        return false;
    }
    if (!BindEngineEntryPoints(enginePath, moduleName)) {
        Report(reporter, std::string("Corrupt or incompatible '") + kEngineFileName + "'" + kVerifyInstallation);
        return false;
    }
    return true;
}

void LoadInspectorLibraries(const FileLocation& inspectorsFolder, const LoadFailureReporter& reporter) {
    const ModuleVersion required = RequiredVersion();
    // Name order, so that every installation loads its libraries alike.
    std::vector<FileLocation> candidates;
    for (DirectoryIterator entry(inspectorsFolder, kInspectorLibraryPattern); entry.IsValid(); entry.Next()) {
        // A folder whose name happens to match *.so is left out.
        if (entry->IsFile()) candidates.push_back(entry->GetLocation());
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const FileLocation& a, const FileLocation& b) { return a.str() < b.str(); });
    for (const FileLocation& candidate : candidates) {
        const std::string path = candidate.GetSystemPath();
        ModuleVersion version;
        std::string moduleName;
        if (!ReadModuleVersionInfo(candidate, version, moduleName)) {
            Report(reporter, "'" + path + "'\nis not a valid Inspector Library.");
        } else if (!version.MatchesFirstThree(required)) {
            Report(reporter, "'" + path + "'\nis not compatible with this version of " + kEngineFileName + ".");
        } else if (void* module = LoadModule(candidate); module == nullptr) {
            Report(reporter, "Windows failed to load inspector library '" + path + "'");
        } else {
            LoadedLibraryList::Instance().Add(module, moduleName);
        }
    }
}

bool LoadEngineAndLibrariesFrom(const FileLocation& installationFolder, const LoadFailureReporter& reporter) {
    const FileLocation libraryFolder = FileLocation::FileLocationJoin(installationFolder, kLibraryFolderName);
    // The engine has to be in place first, because inspector libraries register with it as they
    // load.
    if (!LoadEngine(FileLocation::FileLocationJoin(libraryFolder, kEngineFileName), reporter)) return false;
    LoadInspectorLibraries(FileLocation::FileLocationJoin(libraryFolder, kInspectorsFolderName), reporter);
    return true;
}

bool LoadEngineAndLibraries(const LoadFailureReporter& reporter) {
    return LoadEngineAndLibrariesFrom(FileLocation(GetExecutableDirectory().c_str()), reporter);
}

void UnloadEngineAndLibraries() {
    // The table is emptied before the modules close, so it keeps no pointers into unmapped code.
    BoundEngineEntryPoints() = EngineEntryPointTable();
    LoadedLibraryList::Instance().UnloadAll();
}
