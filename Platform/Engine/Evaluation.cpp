/*
 * Keeps a per-thread pointer to the running evaluation, through which callbacks get the host
 * context and arena memory. Scopes save and restore it, so they must end in reverse order. Outside
 * any scope the context is null and allocation throws.
 */
#include "Platform/Engine/Evaluation.h"

#include "Platform/Engine/EngineErrors.h"

namespace {

thread_local Evaluation* tCurrentEvaluation = nullptr;

}  // namespace

CurrentEvaluationScope::CurrentEvaluationScope(Evaluation& evaluation) : previous_(tCurrentEvaluation) {
    tCurrentEvaluation = &evaluation;
}

CurrentEvaluationScope::~CurrentEvaluationScope() { tCurrentEvaluation = previous_; }

InspectorContext* Get_Generic_Inspector_Context() {
    Evaluation* evaluation = tCurrentEvaluation;
    return evaluation == nullptr ? nullptr : evaluation->context;
}

void* Allocate_Inspector_Memory(std::size_t n) {
    Evaluation* evaluation = tCurrentEvaluation;
    if (evaluation == nullptr) throw CannotEvaluateNow();
    return evaluation->arena.Allocate(n);
}
