// Inspector library files that a host must refuse or fail to load: a
// version block given at build time (FAKE_FILE_VERSION), and with
// FAKE_UNRESOLVED a function the loader cannot resolve.

#include "Platform/Engine/ModuleVersionNote.h"

VNT_MODULE_VERSION_NOTE(FAKE_FILE_VERSION, "libFakeInspector.so");

#ifdef FAKE_UNRESOLVED
extern "C" int RelevanceTestFunctionDefinedNowhere();
extern "C" int RelevanceTestCallIt() { return RelevanceTestFunctionDefinedNowhere(); }
#endif
