/*
 * Answers relevance expressions sent in a request, as a form page, as XML or as SOAP, and expands
 * the instructions inside a piece of HTML. Each way runs the expression through
 * EvaluateRelevanceInSession, whose result tells whether the RelevanceAnswers hold answers or the
 * text of a failure. The form and the SOAP page ask for "string" results, the XML page and the
 * instruction processor for "html". InstallRelevancePages enters the handlers in the shared
 * PageTable under their page names.
 */
#include "WebReports/Pages/RelevancePages/RelevancePages.h"

#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/Pipeline/LineMaker.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/XML/XMLLineWriter.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/RelevancePages/CustomReportPage.h"
#include "WebReports/Pages/RelevancePages/PatchelDescriptionPage.h"
#include "WebReports/Pages/RelevancePages/PatchelFilesPage.h"
#include "WebReports/Pages/RelevancePages/SOAPInterface.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/HTMLWriter.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/Inspection/SessionEvaluation.h"
#include "WebReports/Web/ReportCore/PageContext.h"
#include "WebReports/Web/Router/PageTable.h"

void ServeEvaluateRelevance(PageContext& context) {
    // The expression is taken from a copy, so context.parameters, which the start of the page body
    // gets by address, stays as it came. The copy then fills the form's hidden fields, while the
    // text area carries "expr".
    URLParameters copy(context.parameters);
    const std::string expression = copy.TakeValueOrEmpty("expr");
    WebReportsHTML& writer = context.writer;
    writer.WriteHTMLResponseHead();
    JavaScriptIncludeList scripts;
    WritePageBodyStart(PageStart{writer, &context.dataContext, context.pageFlag, &context.user, &context.cookies,
                                 &context.parameters, scripts, "", LocalizeText("Evaluate Relevance"), 0, -1,
                                 kActionNoBox, false});
    writer.StartReportsForm("POST", "", "", "");
    writer.WriteHiddenRequestParameters(copy);
    writer.WriteTextArea("expr", 6, 60, expression, "", true);
    writer.WriteLineBreak();
    writer.WriteSubmitButton(LocalizeText("Evaluate"));
    writer.EndForm();
    writer.WriteLineBreak();
    if (!expression.empty()) {
        // The answers are shown as text: markup that an expression makes
        // (type html) would otherwise run in the user's session, and the
        // expression may come from a link another site placed.
        RelevanceAnswers answers;
        // On failure the same list carries the error text, so the loop below serves both outcomes.
        const bool evaluated =
            EvaluateRelevanceInSession(RelevanceEvaluationLock(), context.dataContext, expression, answers, "string");
        writer.StartDiv("style=\"background-color: #DDDDDD;\"");
        for (const std::string& answer : answers.values) {
            if (evaluated)
                writer.WriteTextLine(writer.Escaped(answer, false));
            else
                writer.WriteRedTextLine(answer);
        }
        writer.EndDiv();
    }
    writer.EndReportPage();
}

// Text flows from the XML writer through the line flattener into the string. An empty expression
// leaves the root element without content, a success gives an answerlist and a failure gives an
// error element in its place.
std::string MakeRelevanceEvaluationXML(WebReportsDataContext& dataContext, const std::string& expression) {
    std::string text;
    StringReceiver receiver(text);
    LineFlattener lines("\r\n", receiver);
    XMLLineWriter xml(lines, 0);
    xml.StartDocument("RelevanceEvaluationXML");
    if (!expression.empty()) {
        RelevanceAnswers answers;
        if (EvaluateRelevanceInSession(RelevanceEvaluationLock(), dataContext, expression, answers, "html")) {
            xml.StartElementText("answerlist");
            xml.StartElementText("plurality");
            // Taken from the evaluation and not from the number of answers, so a plural expression
            // that yields one answer still gives "1".
            xml.WriteText(answers.plural ? "1" : "0");
            xml.EndElement();
            for (const std::string& answer : answers.values) {
                xml.StartElementText("answer");
                xml.WriteText(ConstData(answer));
                xml.EndElement();
            }
            xml.EndElement();
        } else {
            xml.StartElementText("error");
            // A failure without any text gives an empty error element; front() on an empty list
            // would be undefined.
            xml.WriteText(ConstData(answers.values.empty() ? std::string() : answers.values.front()));
            xml.EndElement();
        }
    }
    // The root element gets no EndElement here, so Finish has to run before the text is returned.
    xml.Finish();
    return text;
}

// The response head goes out before the evaluation, so a failing expression is reported inside the
// document and not by the HTTP status.
void ServeEvaluateRelevanceXML(PageContext& context) {
    context.writer.WriteHTTPHead("text/xml", "");
    URLParameters copy(context.parameters);
    context.writer.WriteDocument(MakeRelevanceEvaluationXML(context.dataContext, copy.TakeValueOrEmpty("expr")));
}

void ServeEvaluateRelevanceSOAP(PageContext& context) {
    // The login's cookies: a client that keeps them is known by them at its
    // next logins (Web/Login/KnownLoginPlaces.h).
    context.writer.WriteResponseHead(context.cookies, "text/xml");
    // The response head is already written, so this refusal and the later ones travel as SOAP
    // faults in the body. The user is checked first, before the expression is read or evaluated.
    if (context.user.IsReadOnly()) {
        WriteSOAPFaultDocument(
            context.writer, "env:Client",
            LocalizeText("Read-Only users do not have sufficient permissions to evaluate relevance."));
        return;
    }
    // This page reads "soapExpr", where the form and the XML page read "expr".
    const std::string expression = context.parameters.GetValueOrEmpty("soapExpr");
    if (expression.empty()) {
        WriteSOAPFaultDocument(context.writer, "env:Client", LocalizeText("Empty expression."));
        return;
    }
    RelevanceAnswers answers;
    if (EvaluateRelevanceInSession(RelevanceEvaluationLock(), context.dataContext, expression, answers, "string"))
        WriteSOAPRelevanceResponse(answers.values, context.writer);
    else
        WriteSOAPFaultDocument(context.writer, "env:Client",
                               answers.values.empty() ? std::string() : answers.values.front());
}

std::vector<std::string> WebReportsRelevanceProcessor::EvaluateExpression(const std::string& expression) {
    RelevanceAnswers answers;
    // A failure is returned as text and not thrown, so the caller puts it where the answers would
    // stand and goes on with the rest of the HTML. Answers go back unescaped, as they are already
    // "html".
    if (EvaluateRelevanceInSession(RelevanceEvaluationLock(), dataContext_, expression, answers, "html"))
        return answers.values;
    // An error text is plain text (it may quote the expression): escaped.
    for (std::string& text : answers.values) text = HTMLWriter::EscapedFor(kOutputNormal, text, false).Markup();
    return answers.values;
}

std::string ExpandRelevanceInstructions(WebReportsDataContext& dataContext, const std::string& html) {
    std::string output;
    StringReceiver collected(output);
    {
        // The processor must be constructed before the receiver runs: it registers the target
        // names and holds the registry lock while the HTML streams. The block ends that hold
        // before the output is returned, and so does the exception that End throws for an unclosed
        // instruction, which leaves this function.
        WebReportsRelevanceProcessor processor(dataContext);
        ProcessingInstructionReceiver receiver(collected, false);
        receiver.Begin();
        receiver.Receive(ConstData(html));
        receiver.End();
    }
    return output;
}

void InstallRelevancePages() {
    PageTable& table = PageTable::Instance();
    table.SetPageHandler("EvaluateRelevance", ServeEvaluateRelevance);
    // A second name for the same form page.
    table.SetPageHandler("ZIV", ServeEvaluateRelevance);
    table.SetPageHandler("EvaluateRelevanceOnly", ServeEvaluateRelevanceXML);
    table.SetPageHandler("EvaluateRelevanceSOAP", ServeEvaluateRelevanceSOAP);
    table.SetPageHandler("PatchelDescription", ServePatchelDescription);
    table.SetPageHandler("PatchelFile", ServePatchelFile);
    table.SetPageHandler("CustomReport", ServeCustomReport);
    InstallSOAPInterface();
}
