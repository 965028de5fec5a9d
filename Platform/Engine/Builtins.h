#pragma once
// The engine's own types, operators and casts.

#include <string_view>

#include "Platform/Engine/EngineValues.h"

class Registry;

void RegisterBuiltins(Registry& registry);

// A string value over a copy of text in the running evaluation's memory.
inspector_string MakeEngineString(std::string_view text);

// The text of a built-in value of the named type; false for other types.
bool BuiltinValueText(const std::string_view typeName, const void* value, std::string& text);
