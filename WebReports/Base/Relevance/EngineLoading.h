#pragma once
// Finding, checking and loading the relevance engine and the inspector
// libraries. Layout, relative to an installation folder (normally the folder
// of the running program):
//   VNTLib/libVNTEngine.so       the engine
//   VNTLib/Inspectors/*.so       inspector libraries
// A library is taken only when the FileVersion of its version block matches
// this program's version "7.0.9.110" in its first three parts; the block must
// also name the module (ModuleName). The engine is loaded first and its
// sixteen entry points are bound by name; inspector libraries are only loaded
// (they register themselves with the engine as they load). Loading happens
// once, before evaluations start; modules stay loaded for the process's life.

#include <functional>
#include <string>

#include "Sharewell/Base/ModuleVersion.h"
#include "Sharewell/Files/FileLocation.h"

// Receives the text of each loading failure.
using LoadFailureReporter = std::function<void(const std::string& message)>;

inline constexpr char kRequiredModuleVersion[] = "7.0.9.110";
inline constexpr char kLibraryFolderName[] = "VNTLib";
inline constexpr char kEngineFileName[] = "libVNTEngine.so";
inline constexpr char kInspectorsFolderName[] = "Inspectors";
inline constexpr char kInspectorLibraryPattern[] = "*.so";

// Loads from the folder of the running program. False when the engine could
// not be loaded (then no inspector library is loaded); the fate of single
// inspector libraries does not change the result. GetExecutableDirectoryFailed
// when the program's folder cannot be found. An empty reporter reports nothing.
bool LoadEngineAndLibraries(const LoadFailureReporter& reporter = {});
// The same from another installation folder.
bool LoadEngineAndLibrariesFrom(const FileLocation& installationFolder, const LoadFailureReporter& reporter);

// Loads the library and binds the sixteen entry points; the library is
// unloaded again when one is missing. On success the module is listed.
bool BindEngineEntryPoints(const FileLocation& enginePath, const std::string& moduleName);
// Reads a library file's version block: FileVersion (exactly four parts,
// trailing NUL bytes ignored) and ModuleName, both required.
bool ReadModuleVersionInfo(const FileLocation& path, ModuleVersion& version, std::string& moduleName);
