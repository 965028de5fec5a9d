#pragma once
// The sixteen engine entry points a relevance host calls, bound by name from
// the engine library it loaded (or taken from a linked engine in tests).

#include <functional>

#include "Platform/Engine/EngineEntryPoints.h"

struct EngineEntryPointTable {
    Create_New_Inspector_Expression_Function createNewInspectorExpression = nullptr;
    Delete_Inspector_Expression_Function deleteInspectorExpression = nullptr;
    Add_Text_To_Inspector_Expression_Function addTextToInspectorExpression = nullptr;
    End_Text_Of_Inspector_Expression_Function endTextOfInspectorExpression = nullptr;
    Coerce_Inspector_Expression_Function coerceInspectorExpression = nullptr;
    First_Value_Of_Inspector_Expression_Function firstValueOfInspectorExpression = nullptr;
    Next_Value_Of_Inspector_Expression_Function nextValueOfInspectorExpression = nullptr;
    First_Value_Of_Inspector_Expression_With_Fingerprint_Function firstValueWithFingerprint = nullptr;
    Next_Value_Of_Inspector_Expression_With_Fingerprint_Function nextValueWithFingerprint = nullptr;
    Inspector_Expression_Seems_Unchanged_Function inspectorExpressionSeemsUnchanged = nullptr;
    Reset_Inspector_Expression_Function resetInspectorExpression = nullptr;
    Clear_Inspector_Caches_Function clearInspectorCaches = nullptr;
    Is_Inspector_Expression_Plural_Function isInspectorExpressionPlural = nullptr;
    Is_Inspector_Expression_Singular_Function isInspectorExpressionSingular = nullptr;
    Precoercion_Type_Name_Of_Inspector_Expression_Function precoercionTypeName = nullptr;
    Fingerprint_Seems_Unchanged_Function fingerprintSeemsUnchanged = nullptr;

    // True when all sixteen are set.
    bool IsComplete() const;
};

// Fills the table through lookup(name) for each of the sixteen names in
// binding order; false (and the table untouched) when any is missing.
bool ResolveEngineEntryPoints(const std::function<void*(const char* name)>& lookup, EngineEntryPointTable& table);

// The process-wide table of the loaded engine; written while the engine is
// loaded (before evaluations start), only read afterwards.
EngineEntryPointTable& BoundEngineEntryPoints();
