#pragma once
// The relevance engine's whole public interface: value layouts, exceptions,
// the registration interface for inspector libraries and the entry points a
// host binds. The language the engine reads is described in GRAMMAR.md.

#include "Platform/Engine/EngineEntryPoints.h"
#include "Platform/Engine/EngineErrors.h"
#include "Platform/Engine/EngineInterface.h"
#include "Platform/Engine/EngineValues.h"
