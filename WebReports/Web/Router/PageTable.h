#pragma once
// The pages of the web-reports server: the page table (page name to handler
// and page flag) and the report factory (page name to report class). The
// router serves a name the factory knows by building that report, a name of
// the table by calling its handler, and anything else with the "Unknown Page"
// page.
//
// The names are fixed here; the subsystems that write the pages install
// their handlers and report classes at start (SetPageHandler,
// InstallReportClass). A page whose code is not installed answers "This page
// is not available in this server." in the page frame.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "WebReports/Web/ReportCore/PageContext.h"

class ReportBase;

using PageHandler = std::function<void(PageContext&)>;

struct PageEntry {
    PageHandler handler;
    std::int32_t flag = 0;  // 1 overview, 2 report management and the like, 3 settings, 0 the rest
};

class PageTable {
public:
    // The table, filled with every page name on first use.
    static PageTable& Instance();

    bool HasPage(std::string_view name);
    // ExceptionPL "Page could not be found." for a name not in the table.
    PageEntry GetHandler(std::string_view name);
    // Installs the handler of a page of the table (a name not in the table is
    // refused with ExceptionPL).
    void SetPageHandler(std::string_view name, PageHandler handler);
    std::vector<std::string> GetPageNames();

private:
    PageTable();
    std::mutex lock_;
    std::map<std::string, PageEntry, std::less<>> entries_;
};

// Builds a report object: the page's context and the edit-form flag (the
// report's own creation form first when it is 1; pages asked for by their own
// names get 0).
using ReportClassCreator = std::function<std::unique_ptr<ReportBase>(PageContext&, int editFormFlag)>;

// Installs the creator of a report class ("ReportActionList", ...).
void InstallReportClass(std::string_view className, ReportClassCreator creator);
// The report of a class with the edit-form flag; a class whose code is not
// installed gives a report that answers with the not-available page.
// pageName titles the not-available page ("" for the class name).
std::unique_ptr<ReportBase> CreateReportOfClass(std::string_view className, PageContext& context, int editFormFlag,
                                                std::string_view pageName = {});
// Whether the page name shows a report (a page of the factory table that
// stores nothing, a report made by type, the overview): the pages a saved
// template report may open.
bool IsReportPageName(std::string_view pageName);
// The report of a page name of the factory table, or null for any other name.
std::unique_ptr<ReportBase> CreateReport(std::string_view pageName, PageContext& context);

// False for the pages of the table a read-only user may not open.
bool IsPageAllowedForReadOnlyUser(std::string_view pageName);
// False for the reports of the factory a read-only user may not open: the
// ones that change what is stored ("SaveReport").
bool IsReportAllowedForReadOnlyUser(std::string_view pageName);
// The title of the refusal of a page or report refused to read-only users:
// the page's own ("Create Report" for "CreateNewReport"), translated; the
// name for any other.
std::string ReadOnlyRefusalTitle(std::string_view pageName);

// The error page of a page whose code is not installed.
void WriteNotAvailablePage(PageContext& context, std::string_view pageName);
