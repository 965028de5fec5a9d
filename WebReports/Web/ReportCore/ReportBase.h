#pragma once
// The base of every report page. The router (or the Create Report page)
// builds one report per request from the PageContext, calls PrintReport once
// and destroys it. A report takes its own parameters from `parameters` (a
// copy of the request's, without "page"), calls PrintHeader once before it
// writes its body, and ends with WebReportsHTML::EndReportPage.

#include <cstdint>
#include <string>
#include <string_view>

#include "WebReports/Base/ReportProgress/ProgressRegistry.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Web/Html/HtmlAttributes.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/ReportCore/PageContext.h"

class ReportBase {
public:
    explicit ReportBase(PageContext& context);
    ReportBase(WebReportsHTML& writer, WebReportsDataContext& dataContext, URLParameters& requestParameters,
               WebReportsUser& user, CookieJar& cookies);
    ReportBase(const ReportBase&) = delete;
    ReportBase& operator=(const ReportBase&) = delete;
    virtual ~ReportBase();

    virtual void PrintReport() = 0;

    // The top of the page: the HTTP head, the frame with the title ("ReportName"
    // or the default name), the progress bar in the normal output, the filter box.
    void PrintHeader(std::string_view defaultName, const AttributeScript& onLoad, std::int32_t helpTopic,
                     std::int32_t actionMask, bool showFilterControls);
    void PrintPageStart(const AttributeScript& onLoad, std::string_view title, std::int32_t helpTopic,
                        std::int32_t navigationHistoryIndex, std::int32_t actionMask, bool recordInHistory);
    // The "Active Filter" box when the report filter is active.
    void PrintFilterBox(bool showFilterControls);

protected:
    WebReportsHTML& writer;
    WebReportsDataContext& dataContext;
    std::int32_t pageFlag = 0;
    URLParameters& requestParameters;
    WebReportsUser& user;
    CookieJar& cookies;
    JavaScriptIncludeList scripts;
    URLParameters parameters;
    ReportProgress progress;
};

// Writes the progress bar and its polling script; returns the enabled tracker.
ReportProgress WriteProgressBar(WebReportsHTML& writer, const JavaScriptIncludeList& scripts);

// The page "LoadingStatus": the fraction reached by "progressID" as the whole
// answer (1 for a finished or unknown index).
void ServeLoadingStatus(PageContext& context);
