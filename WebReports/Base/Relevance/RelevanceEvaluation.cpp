#include "WebReports/Base/Relevance/RelevanceEvaluationInternal.h"

#include <cstring>
#include <mutex>

#include "WebReports/Base/Relevance/ExpressionMessageMaker.h"

namespace {

bool SameName(const InspectorTextRange& name, const char* wanted) {
    const std::size_t length = std::strlen(wanted);
    return name.begin != nullptr && static_cast<std::size_t>(name.end - name.begin) == length &&
           std::memcmp(name.begin, wanted, length) == 0;
}

}  // namespace

RelevanceAnswers EvaluateRelevanceExpression(InspectorContext* context, ConstData expression, const char* wantedType) {
    const EngineEntryPointTable& engine = BoundEngineEntryPoints();
    if (!engine.IsComplete()) throw RelevanceEngineNotLoaded();
    return EvaluateRelevanceExpression(engine, context, expression, wantedType);
}

RelevanceAnswers EvaluateRelevanceExpression(const EngineEntryPointTable& engine, InspectorContext* context,
                                             ConstData expression, const char* wantedType) {
    ExpressionMessageMaker maker;
    const InspectorExpression owner(engine, engine.createNewInspectorExpression(context));
    InspectorExpressionHandle* handle = owner.Get();

    try {
        engine.addTextToInspectorExpression(handle, expression.begin, expression.size());
        engine.endTextOfInspectorExpression(handle);
    } catch (...) {
        maker.HandleParsingFailure();
        throw RelevanceStringEvaluationError(maker.GetText());
    }

    InspectorTextRange precoercionType;
    engine.precoercionTypeName(handle, &precoercionType);
    if (!SameName(precoercionType, wantedType)) {
        try {
            engine.coerceInspectorExpression(handle, wantedType, wantedType);
        } catch (...) {
            // No direct conversion: try once more through the string type.
            try {
                engine.coerceInspectorExpression(handle, "string", "string");
                engine.coerceInspectorExpression(handle, wantedType, wantedType);
            } catch (...) {
                maker.HandleCoercionFailure();
                throw RelevanceStringEvaluationError(maker.GetText());
            }
        }
    }
    try {
        engine.coerceInspectorExpression(handle, "string", "string");
    } catch (...) {
        maker.HandleCoercionFailure();
        throw RelevanceStringEvaluationError(maker.GetText());
    }

    RelevanceAnswers answers;
    try {
        answers.plural = engine.isInspectorExpressionPlural(handle);
        for (const InspectorValueText* value = engine.firstValueOfInspectorExpression(handle); value != nullptr;
             value = engine.nextValueOfInspectorExpression(handle)) {
            answers.values.emplace_back(value->text, value->length);
        }
    } catch (...) {
        maker.HandleEvaluationFailure();
        throw RelevanceStringEvaluationError(maker.GetText());
    }
    return answers;
}

CriticalSection& RelevanceEvaluationLock() {
    static CriticalSection lock;
    return lock;
}

bool EvaluateRelevanceUnderLock(CriticalSection& lock, InspectorContext* context, ConstData expression,
                                RelevanceAnswers& answers, const char* wantedType) {
    const std::lock_guard<CriticalSection> hold(lock);
    std::string errorText;
    try {
        RelevanceAnswers result = EvaluateRelevanceExpression(context, expression, wantedType);
        answers = std::move(result);
        return true;
    } catch (const RelevanceStringEvaluationError& failure) {
        errorText = failure.GetMessage();
    }
    if (errorText.empty()) return true;
    answers.values.clear();
    answers.values.push_back(std::move(errorText));
    answers.plural = false;
    return false;
}
