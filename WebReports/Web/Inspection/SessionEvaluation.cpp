#include "WebReports/Web/Inspection/SessionEvaluation.h"

#include <mutex>

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Web/Inspection/WebReportsInspectorContext.h"

bool EvaluateRelevanceInSession(CriticalSection& lock, WebReportsDataContext& dataContext, std::string_view expression,
                                RelevanceAnswers& answers, const char* wantedType) {
    const std::lock_guard<CriticalSection> hold(lock);
    if (WebReportsConfiguration::Instance().GetDisableRelevance()) {
        answers.values.assign(1, LocalizeText("Relevance evaluation disabled."));
        answers.plural = false;
        return false;
    }
    WebReportsInspectorContext context(&dataContext);
    return EvaluateRelevanceUnderLock(
        lock, &context, ConstData(expression.data(), expression.data() + expression.size()), answers, wantedType);
}
