#pragma once
// The operator pages: "All Operators" (the Create Report page's report type
// "ao"), one row per console operator and database the user may see, and
// "SingleOperatorReport" ("OperatorID": the database's name, "/" and the
// operator's name), the operator's details with the computers it can
// administer, the actions it deployed, the custom Patchels and Tasks it
// created and its comments.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Database/Queries/Computers/Comments.h"
#include "Database/Queries/Computers/UserInfo.h"
#include "Store/Patchel/PatchelIDs.h"
#include "WebReports/Data/StoreWalks/PageRows.h"
#include "WebReports/Pages/ComputerTable/ComputerTable.h"
#include "WebReports/Pages/PatchelTables/PatchelList.h"
#include "WebReports/Web/ReportCore/ObjectList.h"
#include "WebReports/Web/ReportCore/ReportBase.h"

class WebReportsSession;

// What a database's masthead tells of an operator besides its user record.
struct OperatorDetails {
    bool customContent = false;  // may create custom content
    std::string email;           // the entry's common name, where the administration tool writes it
};
// The details of the operator of that name (ASCII case ignored) in the
// session's masthead operator list; none when it lists no such operator.
std::optional<OperatorDetails> FindOperatorDetails(WebReportsSession& session, const std::string& userName);

// One row of "All Operators".
struct WebReportsOperator {
    UserInfo record;
    std::int32_t databaseID = -1;
    std::int32_t administrableComputers = 0;
    std::int32_t deployedActions = 0;
    bool customContent = false;
    std::string email;
};
// 0 the names (ASCII case ignored), 2 the database names, 31 the master
// flags, 38 the creation and 39 the last login times, 40 the custom-content
// flags, 41 the e-mail addresses, 22 and 12 the counts; any other kind
// UnknownColumnException.
int CompareRowsByColumn(const WebReportsOperator& a, const WebReportsOperator& b, const RowSortContext& context,
                        const ReportColumn& column);

// One comment an operator wrote: on a computer (kind 3), an action (1), an
// analysis (2), a Patchel (4), a Task (5), a computer group (6), or on
// another item or one the stores no longer hold (0).
struct WebReportsComment {
    Comment comment;
    std::int32_t databaseID = -1;
    std::int32_t kind = 0;
    ComputerID computer = 0;
    ActionID action = 0;
    VNTPatchelID patchel{-1, -1};
};
// The name of what a comment is on, as the table's "Name" column sorts it:
// the action's name, the Patchel store item's, the computer's; "" for
// kind 0.
std::string GetCommentSubjectName(WebReportsDataContext& context, const WebReportsComment& row);
// The columns of an operator's comments: 31 "Type" (the kind's name), 0
// "Name" (a link to the action, computer, analysis, Patchel or Task, a
// computer group's name, "Undefined" when the stores no longer hold it), 2
// "Database", 36 "Time" (at the server's offset), 3 "Comment". They sort
// by the kinds, the subject names, the database names, the times and the
// texts; any other kind UnknownColumnException. A comment of kind 0 is a
// row without cells.
using CommentListTable = ColumnTable<WebReportsComment, ReportTableContext>;
const CommentListTable& OperatorCommentColumns();
int CompareRowsByColumn(const WebReportsComment& a, const WebReportsComment& b, const RowSortContext& context,
                        const ReportColumn& column);

class ReportOperatorList : public ReportBase {
public:
    explicit ReportOperatorList(PageContext& context) : ReportBase(context) {}
    void PrintReport() override;
    void CollectOperators(std::string_view namePrefix, WebReportsObjectList<WebReportsOperator>& rows);
};

// What the single operator page's sections show besides the computers,
// gathered before any of them is written.
struct OperatorSectionData {
    WebReportsObjectList<WebReportsActionWithStatus> actions;
    VNTPatchelIDSet patchels;
    VNTPatchelIDSet tasks;
    WebReportsObjectList<WebReportsComment> comments;
    PatchelCountMaps counts;
};

class ReportSingleOperator : public ReportBase {
public:
    explicit ReportSingleOperator(PageContext& context) : ReportBase(context) {}
    void PrintReport() override;

    // A section of custom content: its heading and folding ids, the prefix
    // of its parameters and the words that count its rows.
    struct ContentSection {
        const char* title;
        const char* divID;
        const char* imageID;
        const char* prefix;
        const char* singular;
        const char* plural;
    };
    // The page head; for an operator not found its notice and the page's
    // end (false).
    bool WriteHead(bool found, const std::string& userName);
    void CollectSectionData(std::int32_t databaseID, const std::string& userName, OperatorSectionData& data);
    void WriteDeployedActions(WebReportsObjectList<WebReportsActionWithStatus>& actions, const ColumnSortOrder& order,
                              std::int32_t page);
    void WriteContentSection(const ContentSection& section, const VNTPatchelIDSet& set, const ColumnSortOrder& order,
                             std::int32_t page, std::int32_t kind, const PatchelCountMaps& counts,
                             const std::string& query);
    void WriteComments(WebReportsObjectList<WebReportsComment>& comments, const ColumnSortOrder& order,
                       std::int32_t page, const std::string& query);

    bool FindOperator(std::int32_t databaseID, const std::string& userName, UserInfo& record, OperatorDetails& details);
    void PrintOperatorDetails(const UserInfo& record, const OperatorDetails& details);
    void CollectAdministrableComputers(std::int32_t databaseID, const UserInfo& record, const std::string& userName,
                                       ComputerRowList& rows);
    void CollectDeployedActions(std::int32_t databaseID, const std::string& userName,
                                WebReportsObjectList<WebReportsActionWithStatus>& rows);
    void CollectCustomContent(std::int32_t databaseID, const std::string& userName, VNTPatchelIDSet& patchels,
                              VNTPatchelIDSet& tasks);
    void CollectComments(std::int32_t databaseID, const std::string& userName,
                         WebReportsObjectList<WebReportsComment>& comments);
};

// Installs "ReportOperatorList" and "ReportSingleOperator" in the report
// factory.
void InstallOperatorReports();
