#pragma once
// The relevance pages: "EvaluateRelevance" and "ZIV" (a form with a text
// area and the answers below it, written as HTML: the expression is
// evaluated as "html", whose conversion from strings escapes), the XML answer
// "EvaluateRelevanceOnly", and the SOAP page "EvaluateRelevanceSOAP". Every
// evaluation runs through EvaluateRelevanceInSession against the request's
// data context.

#include <string>
#include <vector>

#include "WebReports/Pages/RelevancePages/ProcessingInstructions.h"

struct PageContext;
class WebReportsDataContext;

void ServeEvaluateRelevance(PageContext& context);
void ServeEvaluateRelevanceXML(PageContext& context);
void ServeEvaluateRelevanceSOAP(PageContext& context);

// The XML answer of an expression of the request ("" evaluates nothing).
std::string MakeRelevanceEvaluationXML(WebReportsDataContext& dataContext, const std::string& expression);

// Evaluates relevance instructions against a request's data: the answers as
// "html", or the failure's text, escaped, in their place.
class WebReportsRelevanceProcessor : public RelevanceProcessingInstructionEvaluator {
public:
    explicit WebReportsRelevanceProcessor(WebReportsDataContext& dataContext) : dataContext_(dataContext) {}
    std::vector<std::string> EvaluateExpression(const std::string& expression) override;

private:
    WebReportsDataContext& dataContext_;
};

// Streams HTML through a receiver without inline errors and a processor over
// the data context; the output.
std::string ExpandRelevanceInstructions(WebReportsDataContext& dataContext, const std::string& html);

// Installs the relevance pages, the SOAP interface, the Patchel description
// page and the custom report page.
void InstallRelevancePages();
