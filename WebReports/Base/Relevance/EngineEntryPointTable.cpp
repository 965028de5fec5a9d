/*
 * Binds engine functions, looked up by name, to a table of typed pointers.
 * ResolveEngineEntryPoints gathers the addresses first and fills the caller's table only when none
 * is missing. BoundEngineEntryPoints holds one table for the whole process, and IsComplete tells
 * whether the pointers bound here are all set.
 */
#include "WebReports/Base/Relevance/EngineEntryPointTable.h"

#include <cstddef>

namespace {

// The slot's own type decides the cast, so nothing checks that the function at the address really
// has that signature.
template <typename Function>
void Assign(Function& slot, void* address) {
    slot = reinterpret_cast<Function>(address);
}

}  // namespace

bool EngineEntryPointTable::IsComplete() const {
    return createNewInspectorExpression && deleteInspectorExpression && addTextToInspectorExpression &&
           endTextOfInspectorExpression && coerceInspectorExpression && firstValueOfInspectorExpression &&
           nextValueOfInspectorExpression && firstValueWithFingerprint && nextValueWithFingerprint &&
           inspectorExpressionSeemsUnchanged && resetInspectorExpression && clearInspectorCaches &&
           isInspectorExpressionPlural && isInspectorExpressionSingular && precoercionTypeName &&
           fingerprintSeemsUnchanged;
}

bool ResolveEngineEntryPoints(const std::function<void*(const char* name)>& lookup, EngineEntryPointTable& table) {
    constexpr std::size_t kCount = sizeof(kEngineEntryPointNames) / sizeof(kEngineEntryPointNames[0]);
    void* addresses[kCount];
    for (std::size_t i = 0; i < kCount; ++i) {
        addresses[i] = lookup(kEngineEntryPointNames[i]);
        // One missing name ends the search, and the caller's table keeps what it held before.
        if (addresses[i] == nullptr) return false;
    }
    EngineEntryPointTable bound;
    // The numbers are positions in kEngineEntryPointNames. A name inserted or moved there without
    // the same change here would bind a wrong function, and the compiler would not notice.
    Assign(bound.createNewInspectorExpression, addresses[0]);
    Assign(bound.deleteInspectorExpression, addresses[1]);
    Assign(bound.addTextToInspectorExpression, addresses[2]);
    Assign(bound.endTextOfInspectorExpression, addresses[3]);
    Assign(bound.coerceInspectorExpression, addresses[4]);
    Assign(bound.firstValueOfInspectorExpression, addresses[5]);
    Assign(bound.nextValueOfInspectorExpression, addresses[6]);
    Assign(bound.firstValueWithFingerprint, addresses[7]);
    Assign(bound.nextValueWithFingerprint, addresses[8]);
    Assign(bound.inspectorExpressionSeemsUnchanged, addresses[9]);
    Assign(bound.resetInspectorExpression, addresses[10]);
    Assign(bound.clearInspectorCaches, addresses[11]);
    Assign(bound.isInspectorExpressionPlural, addresses[12]);
    Assign(bound.isInspectorExpressionSingular, addresses[13]);
    Assign(bound.precoercionTypeName, addresses[14]);
    Assign(bound.fingerprintSeemsUnchanged, addresses[15]);
    table = bound;
    return true;
}

EngineEntryPointTable& BoundEngineEntryPoints() {
    // Callers get a reference to the same object, so a table resolved into it is seen by all of
    // them.
    static EngineEntryPointTable table;
    return table;
}
