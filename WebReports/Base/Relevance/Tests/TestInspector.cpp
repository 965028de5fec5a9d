// An inspector library for the host tests, built with the inspector frame:
// failures of every kind the host has a text for, the host context, a type
// whose conversion of the same name gives another type, and a property that
// notices evaluations running at the same time.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "Inspectors/Frame/InspectorHelpers.h"
#include "Inspectors/Frame/InspectorRegistrations.h"
#include "Platform/Engine/ModuleVersionNote.h"
#include "WebReports/Base/Relevance/Tests/RelevanceTestContext.h"

VNT_MODULE_VERSION_NOTE("7.0.9.110", "librelevance_test_inspector.so");

namespace {

integer* Number(integer* result) {
    *result = 42;
    return result;
}

// Failure number n of the table in the evaluation tests.
integer* Failure(integer* result, const integer* kind) {
    switch (*kind) {
        case 1: throw CannotEvaluateNow();
        case 2: throw InspectorDefinedError("Inspector says no.");
        case 3: throw UserDefinedInspectionError("bad input");
        case 4: throw NoInspectorContext();
        case 5: throw ValueNotConverted();
        case 6: throw ArgumentNotUnique();
        case 7: throw ArgumentDoesNotExist();
        case 8: throw std::bad_alloc();
        case 9: throw InspectorInterruption();
        case 10: throw NoSuchObject();
        case 11: throw std::runtime_error("plain");
        case 12: throw ExceptionPL("described");
        case 13: throw 13;
        case 14: throw InspectorDefinedError("");
        case 15: throw InspectorDefinedError(std::string(300, 'x'));
        default: *result = *kind; return result;
    }
}

inspector_string* ContextName(inspector_string* result) {
    const std::string& name = GetHostContext<RelevanceTestContext>().name;
    *result = MakeInspectorString(name.data(), name.data() + name.size());
    return result;
}

template <typename Source>
inspector_string* Kind(inspector_string* result, const Source*) {
    *result = inspector_string{"kind", 4};
    return result;
}

// Answers the largest number of evaluations seen inside this property at
// once, after giving another evaluation some time to come in.
std::atomic<int> gInside{0};

integer* Overlap(integer* result) {
    int most = ++gInside;
    for (int i = 0; i < 20 && most < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        most = std::max(most, gInside.load());
    }
    --gInside;
    *result = most;
    return result;
}

PropertyRegistration<integer> gNumber{"relevance test number", "relevance test numbers", "", "", "integer", &Number};
PropertyRegistration<integer, integer> gFailure{
    "relevance test failure", "relevance test failures", "integer", "", "integer", &Failure};
PropertyRegistration<inspector_string> gContextName{
    "relevance test context", "relevance test contexts", "", "", "string", &ContextName};
PropertyRegistration<integer> gOverlap{
    "relevance test overlap", "relevance test overlaps", "", "", "integer", &Overlap};
TypeRegistration gKindType{"relevance test kind", 1, &DestroyNothing};
CastRegistration<inspector_string, integer> gKindOfInteger{"relevance test kind", "integer", "string", &Kind<integer>};
CastRegistration<inspector_string, inspector_string> gKindOfString{"relevance test kind", "string", "string",
                                                                   &Kind<inspector_string>};

}  // namespace
