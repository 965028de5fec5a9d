#pragma once
// The state of one running evaluation: the host's context, the memory of
// the values made, and the values "it" stands for. The evaluation running on
// a thread is found through CurrentEvaluation, which is how inspector
// callbacks reach the context and engine memory.

#include <vector>

#include "Platform/Engine/EngineInterface.h"
#include "Platform/Engine/EvaluationArena.h"

struct Evaluation {
    InspectorContext* context = nullptr;
    EvaluationArena arena;
    std::vector<const void*> its;  // one slot per binding of "it" in the expression
};

// Makes an evaluation the calling thread's current one for its lifetime and
// restores the previous one afterwards (evaluations may nest).
class CurrentEvaluationScope {
public:
    explicit CurrentEvaluationScope(Evaluation& evaluation);
    CurrentEvaluationScope(const CurrentEvaluationScope&) = delete;
    CurrentEvaluationScope& operator=(const CurrentEvaluationScope&) = delete;
    ~CurrentEvaluationScope();

private:
    Evaluation* previous_;
};
