/*
 * Builds an entry-point table from functions the linker supplies, so programs with the engine
 * linked in can use the same table type as hosts that load it.
 */
#pragma once
// The entry-point table of an engine linked into the program instead of
// loaded at run time: for tests and tools that link vnt_engine.

#include "WebReports/Base/Relevance/EngineEntryPointTable.h"

// Returns a table by value and leaves the process-wide one alone; a caller that wants it bound
// assigns it to BoundEngineEntryPoints(). The compiler checks each function against its field's
// type, and an absent function fails the link instead of leaving a null. A field added to the
// table needs a line here too, or it stays null.
inline EngineEntryPointTable LinkedEngineEntryPoints() {
    EngineEntryPointTable table;
    table.createNewInspectorExpression = &Create_New_Inspector_Expression;
    table.deleteInspectorExpression = &Delete_Inspector_Expression;
    table.addTextToInspectorExpression = &Add_Text_To_Inspector_Expression;
    table.endTextOfInspectorExpression = &End_Text_Of_Inspector_Expression;
    table.coerceInspectorExpression = &Coerce_Inspector_Expression;
    table.firstValueOfInspectorExpression = &First_Value_Of_Inspector_Expression;
    table.nextValueOfInspectorExpression = &Next_Value_Of_Inspector_Expression;
    table.firstValueWithFingerprint = &First_Value_Of_Inspector_Expression_With_Fingerprint;
    table.nextValueWithFingerprint = &Next_Value_Of_Inspector_Expression_With_Fingerprint;
    table.inspectorExpressionSeemsUnchanged = &Inspector_Expression_Seems_Unchanged;
    table.resetInspectorExpression = &Reset_Inspector_Expression;
    table.clearInspectorCaches = &Clear_Inspector_Caches;
    table.isInspectorExpressionPlural = &Is_Inspector_Expression_Plural;
    table.isInspectorExpressionSingular = &Is_Inspector_Expression_Singular;
    table.precoercionTypeName = &Precoercion_Type_Name_Of_Inspector_Expression;
    table.fingerprintSeemsUnchanged = &Fingerprint_Seems_Unchanged;
    return table;
}
