#pragma once
// Runs expressions through the engine's entry points the way a host does
// (parse, coerce to the wanted type, possibly through "string", then to
// "string", then read the values) and turns failures into the host's texts.

#include <string>
#include <vector>

#include "Platform/Engine/Engine.h"

struct Answer {
    bool ok = false;
    bool plural = false;
    std::vector<std::string> values;
    std::string error;
};

Answer EvaluateExpression(const std::string& expression, const char* wantedType = "string",
                          InspectorContext* context = nullptr);

// The texts for the exception being handled, by phase.
std::string ParseFailureText();
std::string CoercionFailureText();
std::string EvaluationFailureText();
