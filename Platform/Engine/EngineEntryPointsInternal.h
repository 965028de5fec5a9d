#pragma once
// The parts of EngineEntryPoints that only its own file and its tests use; not for
// other production code.

#include "Platform/Engine/EngineEntryPoints.h"

// The engine's version block: FileVersion and ModuleName as the version
// note carries them (see ModuleVersionNote.h).
VNT_ENGINE_API const char* Engine_File_Version();
VNT_ENGINE_API const char* Engine_Module_Name();
