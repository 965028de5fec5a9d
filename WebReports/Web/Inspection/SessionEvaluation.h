#pragma once
// Relevance evaluation against the web-reports data of one request: the
// expression runs in a WebReportsInspectorContext over the request's data
// context, under the lock given (always RelevanceEvaluationLock()), unless
// the configuration's DisableRelevance is set.

#include <string_view>

#include "WebReports/Base/Relevance/RelevanceEvaluation.h"

class WebReportsDataContext;

// True: answers holds the expression's values and plural flag. False: answers
// holds exactly one value, the error text ("Relevance evaluation disabled."
// when the configuration disables relevance), and plural is false. A failure
// with an empty text leaves answers as they were and gives true. Other
// exceptions leave the function.
bool EvaluateRelevanceInSession(CriticalSection& lock, WebReportsDataContext& dataContext, std::string_view expression,
                                RelevanceAnswers& answers, const char* wantedType);
