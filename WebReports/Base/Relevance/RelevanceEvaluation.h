#pragma once
// Evaluation of one relevance expression through the engine's entry points,
// with every engine failure turned into one readable text.

#include <string>
#include <vector>

#include "Platform/Engine/EngineErrors.h"
#include "Platform/Engine/EngineInterface.h"
#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Threads/CriticalSection.h"
#include "WebReports/Base/Relevance/EngineEntryPointTable.h"

// The answers of one evaluation: the values' texts in the engine's order
// (equal values all kept) and whether the expression is plural.
struct RelevanceAnswers {
    std::vector<std::string> values;
    bool plural = false;
};

// A failed evaluation; the message is the text for the user.
class RelevanceStringEvaluationError : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

// Evaluation was asked for before an engine was loaded.
VNT_DECLARE_EXCEPTION(RelevanceEngineNotLoaded, DebuggableException);

// Owns one engine expression handle and deletes it on every way out.
class InspectorExpression {
public:
    InspectorExpression(const EngineEntryPointTable& engine, InspectorExpressionHandle* handle)
        : engine_(engine), handle_(handle) {}
    InspectorExpression(const InspectorExpression&) = delete;
    InspectorExpression& operator=(const InspectorExpression&) = delete;
    ~InspectorExpression() { engine_.deleteInspectorExpression(handle_); }

    InspectorExpressionHandle* Get() const { return handle_; }

private:
    const EngineEntryPointTable& engine_;
    InspectorExpressionHandle* handle_;
};

// The one process-wide lock that evaluations against shared data hold.
CriticalSection& RelevanceEvaluationLock();

// Evaluates while holding lock. True: answers holds the values and the
// plural flag. False: answers holds exactly one value, the error text, and
// plural is false. A failure whose text is empty (an inspector-defined error
// without text) leaves answers untouched and gives true. Exceptions other
// than evaluation failures leave the function (the lock is released).
bool EvaluateRelevanceUnderLock(CriticalSection& lock, InspectorContext* context, ConstData expression,
                                RelevanceAnswers& answers, const char* wantedType);
