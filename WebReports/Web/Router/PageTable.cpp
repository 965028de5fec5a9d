/*
 * Maps page names to the code that answers them, through a page table and a report factory that
 * can both be asked before any page is installed. The table starts with a handler for every listed
 * name that writes the not-available page, and installed handlers replace these one at a time.
 * Report classes live in a separate map, consulted when a report is built. Each of the two has its
 * own mutex, held only for the lookup or change, while handlers and creators run on copies after
 * it is released. The read-only checks alter neither lookup, so the caller must ask them itself.
 */
#include "WebReports/Web/Router/PageTable.h"

#include <span>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Web/Frame/ErrorPages.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/ReportBase.h"

namespace {

// The pages of the table in the order they are entered ("DeleteSavedReport"
// comes twice with the same entry).
struct PageName {
    const char* name;
    // Copied into the table entry; installing a handler later leaves it as it is here.
    std::int32_t flag;
};
// A handler can only be installed for a name listed here, because SetPageHandler throws for any
// other; a new page therefore starts with a row in this list.
constexpr PageName kPages[] = {
    {"SaveFilterPage", 2},
    {"DeleteFilter", 2},
    {"StoredReport", 2},
    {"StoredReportDescription", 0},
    {"DeleteSavedReportConfirm", 2},
    {"DeleteSavedReport", 2},
    {"EditStoredReport", 2},
    {"AddFavoriteReport", 2},
    {"RemoveFavoriteReport", 2},
    {"ImportReport", 2},
    {"CustomReport", 2},
    {"ScheduledActivity", 2},
    {"CreateScheduledActivity", 2},
    {"SingleScheduledActivity", 2},
    {"ArchiveFile", 2},
    {"EditScheduledActivity", 2},
    {"ExistingArchiveFolders", 2},
    {"AddressBook", 2},
    {"EmailOptions", 2},
    {"EmailReport", 2},
    {"TestEmail", 2},
    {"EditEmailOptions", 2},
    {"CreateNewReport", 2},
    {"CreateNewReport2", 2},
    {"DeleteSavedReport", 2},
    {"PatchelDescription", 2},
    {"PatchelFile", 2},
    {"", 1},
    {"Main", 1},
    {"Settings", 3},
    {"DatabaseOptions", 3},
    {"EditRemoteDB", 3},
    {"DeleteDB", 3},
    {"DeleteDB2", 3},
    {"AddToDB", 3},
    {"AddToDB2", 3},
    {"CheckConnections", 3},
    {"CacheSettings", 3},
    {"UserMgmt", 3},
    {"EditUser2", 3},
    {"EditUserDefault", 3},
    {"EditUserDefault2", 3},
    {"AdministerUsers", 3},
    {"ChangePassword", 3},
    {"ChangePassword2", 3},
    {"DeleteUser", 3},
    {"ChangePrivileges", 3},
    {"EditAllUsers", 3},
    {"ViewErrors", 3},
    {"RefreshStore", 0},
    {"RefreshStoreOnly", 0},
    {"StoreStats", 0},
    {"Help", 0},
    {"EvaluateRelevance", 0},
    {"ZIV", 0},
    {"EvaluateRelevanceOnly", 0},
    {"EvaluateRelevanceSOAP", 0},
    {"LoadingStatus", 0},
    {"LoggingIn", 0},
};

// The report factory: page name, report class, whether the class gets the
// edit-form flag (0 here) or none. "ActionSummaryReport" and
// "SingleActionReport" are tested first, the rest in order.
struct ReportName {
    const char* page;
    // The key into Classes(), which must match the name given to InstallReportClass exactly. Two
    // pages may share a class: "SinglePatchelReport" and "SingleTaskReport" both lead to
    // "ReportSinglePatchel", whose creator gets the same flag for both and can tell them apart
    // only by the context.
    const char* reportClass;
};
constexpr ReportName kReports[] = {
    {"ActionSummaryReport", "ReportActionList"},
    {"SingleActionReport", "ReportSingleAction"},
    {"SingleAnalysisReport", "ReportSingleAnalysis"},
    {"SingleAnalysisComputerListReport", "ReportSingleAnalysisComputers"},
    {"ComputerListReport", "ReportPropertyComputerList"},
    {"AnalysisComputerList", "AnalysisComputerList"},
    {"RelevantComputerListReport", "ReportPatchelComputerList"},
    {"RemediatedComputerListReport", "ReportPatchelComputerList"},
    {"SingleComputerReport", "ReportSingleComputer"},
    {"SingleBaselineReport", "ReportSingleBaseline"},
    {"SinglePatchelReport", "ReportSinglePatchel"},
    {"SingleTaskReport", "ReportSinglePatchel"},
    {"OpenActionsOnPatchel", "ReportSinglePatchelActions"},
    {"SingleOperatorReport", "ReportSingleOperator"},
    {"SingleUnmanagedAssetReport", "ReportSingleUnmanagedAsset"},
    {"RetrievedPropertiesList", "ReportPropertyList"},
    {"PatchelProgressReport", "ReportPatchelProgress"},
    {"VAReport", "ReportIssueAssessment"},
    {"VCReport", "ReportIssueCompliance"},
    {"PatchelHistoryReport", "ReportPatchelCountHistory"},
    {"SinglePatchelHistoryReport", "ReportPatchelHistory"},
    {"RetrievedPropertiesReport", "ReportRetrievedProperty"},
    {"UnmanagedAssetsReport", "ReportUnmanagedAssets"},
    {"SaveReport", "ReportStoreReport"},
    {"CreateFilter", "ReportCreateFilter"},
    {"ManageFilters", "ReportManageFilter"},
    {"FilterValueFrame", "ReportFilterValue"},
};

// The pages and reports refused to read-only users, with the titles their
// refusals carry (the pages' own).
struct RefusedPage {
    const char* name;
    const char* title;
};
// Titles stay untranslated here, since ReadOnlyRefusalTitle passes them through LocalizeText when
// a refusal is written.
constexpr RefusedPage kRefusedToReadOnlyUsers[] = {
    {"EditStoredReport", "Edit Report"},
    {"ScheduledActivity", "Scheduled Activities"},
    {"CreateScheduledActivity", "Create Scheduled Activity"},
    {"SingleScheduledActivity", "Single Scheduled Activity"},
    {"CreateNewReport", "Create Report"},
    {"AddCustomReport", "Create Report"},
    {"ImportCustomReport", "Import Report"},
    {"EvaluateRelevance", "Evaluate Relevance"},
    {"EvaluateRelevanceOnly", "Evaluate Relevance"},
    {"SaveFilterPage", "Save Filter"},
    {"ZIV", "Evaluate Relevance"},  // the relevance page under its other name
};

constexpr RefusedPage kReportsRefusedToReadOnlyUsers[] = {{"SaveReport", "Store Report"}};

// Guards Classes(); take it before touching the map. Being function-local statics, both are built
// on first use, so report classes can also be installed while other static objects are still being
// initialised.
std::mutex& ClassLock() {
    static std::mutex lock;
    return lock;
}

// The std::less<> comparison lets find take a string_view without building a string.
std::map<std::string, ReportClassCreator, std::less<>>& Classes() {
    static std::map<std::string, ReportClassCreator, std::less<>> classes;
    return classes;
}

// Answers a report whose class is not installed.
class NotAvailableReport : public ReportBase {
public:
    NotAvailableReport(PageContext& context, std::string name)
        : ReportBase(context), context_(context), name_(std::move(name)) {}
    void PrintReport() override { WriteNotAvailablePage(context_, name_); }

private:
    // Held by reference, so the context must outlive the report; the name is a copy because
    // callers pass a view.
    PageContext& context_;
    std::string name_;
};

}  // namespace

void WriteNotAvailablePage(PageContext& context, std::string_view pageName) {
    WriteErrorPage(context.writer, &context.dataContext, &context.user, &context.cookies, &context.parameters, pageName,
                   LocalizeText("This page is not available in this server."));
}

PageTable& PageTable::Instance() {
    static PageTable table;
    return table;
}

PageTable::PageTable() {
    for (const PageName& page : kPages) {
        const std::string name = page.name;
        // The handler captures its own copy of the name, as the loop's string is gone by the time
        // it runs. insert keeps the entry already present, so a repeated name changes nothing.
        entries_.insert(
            {name, PageEntry{[name](PageContext& context) { WriteNotAvailablePage(context, name); }, page.flag}});
    }
}

bool PageTable::HasPage(std::string_view name) {
    // Names are never removed from the table, so a true answer still holds when GetHandler takes
    // the lock again afterwards.
    std::lock_guard lock(lock_);
    return entries_.find(name) != entries_.end();
}

PageEntry PageTable::GetHandler(std::string_view name) {
    std::lock_guard lock(lock_);
    const auto found = entries_.find(name);
    if (found == entries_.end()) throw ExceptionPL("Page could not be found.");
    // Returns a copy, so the page runs without the lock: slow pages do not block each other, and a
    // handler may itself use the table.
    return found->second;
}

void PageTable::SetPageHandler(std::string_view name, PageHandler handler) {
    std::lock_guard lock(lock_);
    const auto found = entries_.find(name);
    if (found == entries_.end()) throw ExceptionPL("Page could not be found.");
    // Replaces the handler only. A request that already fetched the old one finishes with its
    // copy.
    found->second.handler = std::move(handler);
}

std::vector<std::string> PageTable::GetPageNames() {
    std::lock_guard lock(lock_);
    std::vector<std::string> names;
    for (const auto& [name, entry] : entries_) names.push_back(name);
    return names;
}

void InstallReportClass(std::string_view className, ReportClassCreator creator) {
    std::lock_guard lock(ClassLock());
    // Installing a class again replaces its creator.
    Classes()[std::string(className)] = std::move(creator);
}

std::unique_ptr<ReportBase> CreateReportOfClass(std::string_view className, PageContext& context, int editFormFlag,
                                                std::string_view pageName) {
    // The creator is copied out and called after the lock is released, because std::mutex is not
    // recursive: a creator that builds another report or installs a class would otherwise block on
    // itself.
    ReportClassCreator creator;
    {
        std::lock_guard lock(ClassLock());
        const auto found = Classes().find(className);
        if (found != Classes().end()) creator = found->second;
    }
    // An empty creator counts as not installed, so the caller gets a report object in that case
    // too, never null from here.
    if (!creator)
        return std::make_unique<NotAvailableReport>(context, std::string(pageName.empty() ? className : pageName));
    return creator(context, editFormFlag);
}

bool IsReportPageName(std::string_view pageName) {
    // The factory's pages that store something or are parts of other pages
    // are no reports of their own.
    for (const char* notReport : {"SaveReport", "CreateFilter", "ManageFilters", "FilterValueFrame"})
        if (pageName == notReport) return false;
    // Reports made by type on the Create Report page, and the overview.
    if (pageName == "CreateNewReport2" || pageName == "Main") return true;
    // The exclusions above have to come first, since their names are in this table too:
    // "SaveReport" would match here and count as a report. "Main" is the opposite case, accepted
    // by name because only the page table has it.
    for (const ReportName& report : kReports) {
        if (pageName == report.page) return true;
    }
    return false;
}

std::unique_ptr<ReportBase> CreateReport(std::string_view pageName, PageContext& context) {
    for (const ReportName& report : kReports) {
        // Passing the page name along makes an uninstalled "SingleTaskReport" answer under that
        // name instead of its class name.
        if (pageName == report.page) return CreateReportOfClass(report.reportClass, context, 0, pageName);
    }
    // Null means only that the factory does not know the name; the page table may still have it.
    return nullptr;
}

bool IsPageAllowedForReadOnlyUser(std::string_view pageName) {
    for (const RefusedPage& refused : kRefusedToReadOnlyUsers) {
        if (pageName == refused.name) return false;
    }
    // Names are refused by exact match and anything else is allowed, including names no table
    // knows, so a new page is open to read-only users until it is listed.
    return true;
}

bool IsReportAllowedForReadOnlyUser(std::string_view pageName) {
    for (const RefusedPage& refused : kReportsRefusedToReadOnlyUsers) {
        if (pageName == refused.name) return false;
    }
    return true;
}

std::string ReadOnlyRefusalTitle(std::string_view pageName) {
    // The two arrays differ in length and thus in type; spans give them a common type to loop
    // over.
    for (const auto& list : {std::span<const RefusedPage>(kRefusedToReadOnlyUsers),
                             std::span<const RefusedPage>(kReportsRefusedToReadOnlyUsers)}) {
        for (const RefusedPage& refused : list) {
            if (pageName == refused.name) return LocalizeText(refused.title);
        }
    }
    return std::string(pageName);
}
