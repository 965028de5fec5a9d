/*
 * Produces the Action Summary page and the form that configures it, and registers the action
 * report classes. PrintReport chooses between the two by editForm_, but a result request that
 * carries EditReport is sent to the form as well. Both paths take entries out of the inherited
 * parameters as they read them, and what remains goes into links or hidden inputs, so the removals
 * must come before that output. The requestParameters member is still consulted for what the
 * request held. Result rows come from ListActions and go to WriteActionList, while
 * CollectOperatorsAndStatuses supplies the form's choices.
 */
#include "WebReports/Pages/ActionReports/ReportActionList.h"

#include <algorithm>
#include <memory>

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Store/Action/Action.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/ActionReports/ActionRows.h"
#include "WebReports/Pages/ActionReports/ReportSingleAction.h"
#include "WebReports/Web/Frame/PageBoxes.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/ReportLinks.h"
#include "WebReports/Web/Html/ResultPager.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/Router/PageTable.h"

namespace {

// Without leading white space, ASCII letters in lower case.
std::string CleanPrefix(const std::string& text) {
    // Trailing white space is kept, as it can be a meaningful part of a prefix: "  Fix A " becomes
    // "fix a ". The cast in the loop is needed because std::isspace is undefined for negative char
    // values.
    std::size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])) != 0) ++start;
    std::string prefix = text.substr(start);
    for (char& c : prefix) c = AsciiLower(c);
    return prefix;
}

}  // namespace

ReportActionList::ReportActionList(PageContext& context, bool editForm) : ReportBase(context), editForm_(editForm) {
    pageFlag = 2;
}

void ReportActionList::PrintReport() {
    if (editForm_)
        PrintEditForm();
    else
        PrintResult();
}

void ReportActionList::PrintResult() {
    // Tested before anything is taken from parameters, so that PrintEditForm still finds the
    // operators and statuses it has to preselect.
    if (requestParameters.HasParameter("EditReport")) {
        PrintEditForm();
        return;
    }
    const std::string prefix = CleanPrefix(parameters.TakeValueOrEmpty("ActionNameBegins"));
    const std::int32_t page = parameters.TakeIntOrDefault("ResultPage", 0);
    // Stays without values when the request names no operator, so the heading below can be written
    // in either case.
    URLParameter operatorParameter("ActionUser");
    std::set<std::string> operators;
    if (parameters.HasParameter("ActionUser")) {
        operatorParameter = parameters.TakeParameter("ActionUser");
        // The form's "ALL" option submits an empty value. Dropping it leaves the set empty, the
        // same as when the parameter is absent; the heading still receives the values as
        // submitted.
        for (const std::string& name : operatorParameter.GetValues())
            if (!name.empty()) operators.insert(name);
    }
    const ColumnSortOrder order(parameters, "");
    // The table loses nothing by this, because WriteActionList reads the status columns from
    // requestParameters.
    parameters.Remove("ActionColumn");
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    PrintHeader(LocalizeText("Action Summary"), "", 0,
                kActionFilter | kActionConfigure | kActionStore | kActionCSV | kActionPrintable | kActionEmail, true);

    WebReportsObjectList<WebReportsActionWithStatus> rows;
    dataContext.ListActions(
        operators, [&](const WebReportsActionWithStatus& row) { rows.Add(row); }, prefix);
    // Listing the actions accounts for progress up to 500; writing the table then moves within 500
    // to 900.
    progress.SetPosition(500);
    // The heading escapes the names.
    WriteOperatorsHeading(writer, operatorParameter.GetValues());
    progress.SetRange(500, 900);
    // The box is filled with the cleaned prefix, so a search for " Fix" comes back as "fix".
    WriteSearchBox(writer, requestParameters, "ActionNameBegins",
                   writer.Escaped(LocalizeText("Find actions whose names start with: ")), prefix);
    WriteActionList(ActionListRequest{writer, dataContext, requestParameters, user, parameters, order, "", true}, rows,
                    page, progress);
    writer.EndReportPage();
}

void ReportActionList::PrintEditForm() {
    std::set<std::string> chosenOperators;
    std::set<std::string> chosenStatuses;
    // Remove also tells whether the entry was there, which separates three cases: returning to
    // edit restores the earlier choices, a first visit ticks the two default statuses, and a
    // request with ActionColumn but no EditReport starts with none ticked.
    if (parameters.Remove("EditReport")) {
        if (parameters.HasParameter("ActionUser")) {
            // Taken out rather than just read: left in parameters, the old names would be written
            // again as hidden inputs and submitted next to the new selection.
            const URLParameter names = parameters.TakeParameter("ActionUser");
            chosenOperators.insert(names.GetValues().begin(), names.GetValues().end());
        }
        if (parameters.HasParameter("ActionColumn")) {
            const URLParameter statuses = parameters.TakeParameter("ActionColumn");
            chosenStatuses.insert(statuses.GetValues().begin(), statuses.GetValues().end());
        }
    } else if (!requestParameters.HasParameter("ActionColumn")) {
        // These are only preselections. A box appears for them only if some reportable action has
        // a result with that status.
        chosenStatuses = {"Fixed", "Failed"};
    }
    parameters.Remove("ReportType");
    std::vector<std::string> operators;
    std::set<std::string> statuses;
    CollectOperatorsAndStatuses(operators, statuses);
    PrintHeader(LocalizeText("Create Action Summary"), "", 0, kActionFilter, true);
    // Operators are gathered only from reportable actions that have both a result and an issuer,
    // so this branch is also taken when actions exist but none has both.
    if (operators.empty()) {
        writer.WriteEscapedTextLine(LocalizeText("No actions have been performed."));
    } else {
        writer.StartReportsForm("POST", "", "", "");
        writer.WriteHiddenInput("page", "ActionSummaryReport");
        writer.WriteHiddenRequestParameters(parameters);
        writer.WriteEscapedTextLine(LocalizeText("Show actions by the Operators:"));
        writer.StartParagraph("");
        WriteOperatorChoice(writer, chosenOperators, operators);
        writer.EndParagraph();
        writer.WriteEscapedTextLine(LocalizeText("Show action status as column:"));
        WriteStatusColumnChoice(writer, chosenStatuses, statuses);
        writer.WriteLineBreak();
        writer.WriteSubmitButton(LocalizeText("Next"));
        writer.EndForm();
    }
    writer.EndReportPage();
}

void ReportActionList::CollectOperatorsAndStatuses(std::vector<std::string>& operators,
                                                   std::set<std::string>& statuses) {
    std::set<std::string> seen;
    for (auto action = dataContext.BeginActions(); !action.AtEnd(); ++action) {
        const Action& record = *action->second;
        if (!IsReportableAction(record)) continue;
        bool hasResult = false;
        for (auto result = dataContext.BeginActionResults(action.GetDatabaseID(), action->first); !result.AtEnd();
             ++result) {
            // The status text depends on the action as well as on the result. Statuses are
            // gathered before the issuer test, so an action without an issuer still contributes
            // its statuses.
            statuses.insert(GetActionResultStatusText(*result->second, record));
            hasResult = true;
        }
        if (!hasResult || !record.GetSMIMEFields().HasIssuer()) continue;
        const std::string& issuer = record.GetSMIMEFields().GetIssuer();
        // The insertion succeeds only the first time an issuer is met, so an operator with many
        // actions is listed once.
        if (seen.insert(issuer).second) operators.push_back(issuer);
    }
    // The names were added in the order of the walk. This sort compares plain character values, so
    // "Z" comes before "a".
    std::sort(operators.begin(), operators.end());
}

void InstallActionReports() {
    // The integer registered with a page selects the mode: 0 gives the result page, any other
    // value the form. The single action report below ignores it.
    InstallReportClass("ReportActionList", [](PageContext& context, int editForm) -> std::unique_ptr<ReportBase> {
        return std::make_unique<ReportActionList>(context, editForm != 0);
    });
    InstallReportClass("ReportSingleAction", [](PageContext& context, int) -> std::unique_ptr<ReportBase> {
        return std::make_unique<ReportSingleAction>(context);
    });
}
