#pragma once
// "Action Summary" (page "ActionSummaryReport", report type "as"): the
// actions operators deployed that have a result the user may see, one row
// per action with its result counts, in the shared action table. Its form
// "Create Action Summary" picks the operators ("ActionUser") and the
// statuses shown as count columns ("ActionColumn"); the result narrows the
// names by "ActionNameBegins" and comes back to the form with "EditReport".

#include <set>
#include <string>
#include <vector>

#include "WebReports/Web/ReportCore/ReportBase.h"

class ReportActionList : public ReportBase {
public:
    ReportActionList(PageContext& context, bool editForm);
    void PrintReport() override;

private:
    void PrintResult();
    void PrintEditForm();
    // The issuers of the actions that have a visible result (by name), and
    // every status those results show.
    void CollectOperatorsAndStatuses(std::vector<std::string>& operators, std::set<std::string>& statuses);

    bool editForm_;
};

// Installs the action report classes (Action Summary, single action) in the
// report factory.
void InstallActionReports();
