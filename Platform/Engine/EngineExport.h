#pragma once
// Marks what the engine library exports. The engine is a shared library whose
// functions inspector libraries link against and whose exceptions and
// context classes cross library boundaries, so exported names and type
// information keep default visibility.

#define VNT_ENGINE_API __attribute__((visibility("default")))
