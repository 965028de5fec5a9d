#pragma once
// The parts of EngineInterface that only its own file and its tests use; not for
// other production code.

#include "Platform/Engine/EngineInterface.h"

// Number of registrations (types, properties, operators, casts, finds) in force;
// lets tests and hosts see that unloading left nothing behind.
VNT_ENGINE_API std::size_t Count_Inspector_Registrations();
