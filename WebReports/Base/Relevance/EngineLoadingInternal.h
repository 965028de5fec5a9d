#pragma once
// The parts of EngineLoading that only its own file and its tests use; not for
// other production code.

#include "WebReports/Base/Relevance/EngineLoading.h"

// Checks the engine's version block, loads it and binds its entry points.
bool LoadEngine(const FileLocation& enginePath, const LoadFailureReporter& reporter);

// Loads every matching library of the folder (in name order); each failure
// is reported and the library skipped. A missing folder loads nothing.
void LoadInspectorLibraries(const FileLocation& inspectorsFolder, const LoadFailureReporter& reporter);

// Unloads every loaded module (inspector libraries before the engine, last
// loaded first) and forgets the entry points. For tests and tools; a server
// keeps its modules until it ends.
void UnloadEngineAndLibraries();
