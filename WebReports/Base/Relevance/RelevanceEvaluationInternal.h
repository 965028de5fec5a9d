#pragma once
// The parts of RelevanceEvaluation that only its own file and its tests use;
// not for other production code.

#include "WebReports/Base/Relevance/RelevanceEvaluation.h"

// Parses the expression, converts its values to wantedType ("html",
// "string", ...; through "string" when there is no direct conversion), then
// to text, and collects them. Failures of the three phases are thrown as
// RelevanceStringEvaluationError with the phase's text; failures of
// Create_New_Inspector_Expression and Precoercion_Type_Name_Of_Inspector_Expression
// leave unchanged. Takes no lock. The first form uses the loaded engine
// (RelevanceEngineNotLoaded when there is none).
RelevanceAnswers EvaluateRelevanceExpression(InspectorContext* context, ConstData expression, const char* wantedType);

RelevanceAnswers EvaluateRelevanceExpression(const EngineEntryPointTable& engine, InspectorContext* context,
                                             ConstData expression, const char* wantedType);
