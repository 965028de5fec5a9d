#pragma once
// The page of one action ("SingleActionReport", "ActionID" = database name,
// "/", action number): its facts, the box of its source Patchel or task, the
// computers with a result and their status, and the operators' comments;
// for a multiple action group its member actions in the shared action
// table. The computer table pages with "ResultPage" and sorts without a
// prefix, the comment table with "CommentResultPage" and the prefix
// "Comment". The computer rows are the shared computer table's
// (Pages/ComputerTable/ComputerTable.h) with the status in its extra column
// "Result".

#include <cstdint>
#include <string>

#include "Database/Queries/Computers/Comments.h"
#include "WebReports/Data/StoreWalks/PageRows.h"
#include "WebReports/Web/ReportCore/ObjectList.h"
#include "WebReports/Web/ReportCore/ReportBase.h"

class Action;

class ReportSingleAction : public ReportBase {
public:
    explicit ReportSingleAction(PageContext& context) : ReportBase(context) {}
    void PrintReport() override;

private:
    void PrintSingleAction(std::int32_t databaseID, const Action& action);
    void PrintMultipleActionGroup(std::int32_t databaseID, const Action& group);
    void CollectComputers(const WebReportsActionWithStatus& row,
                          WebReportsObjectList<WebReportsComputerWithTime>& rows);
    void CollectComments(const WebReportsActionWithStatus& row, WebReportsObjectList<Comment>& rows);
};
