#pragma once
// The host context of the relevance tests, known to the tests and to the
// test inspector library.

#include <string>

#include "Platform/Engine/EngineInterface.h"

struct RelevanceTestContext : InspectorContext {
    std::string name;
};
