#pragma once
// The web-reports request from the form data to the page: request entry,
// parameters, the reporting database, the login gate, and the page router.

#include <cstdint>
#include <string>
#include <string_view>

#include "Sharewell/Base/Exceptions.h"
#include "WebReports/Base/Request/RequestBodyBuffer.h"

class ClientWriter;
class CookieJar;
class URLParameters;
class WebReportsDataContext;
class WebReportsGlobalState;
class WebReportsHTML;
class WebReportsODBCDatabase;
class WebReportsUser;

// The largest request body the pages read for a logged-in user: an imported
// report file (at most 4 MB) or a custom report's HTML with the page's other
// fields.
inline constexpr std::uint64_t kLargestFormData = 8 * 1024 * 1024;
// The most a request's parameters may hold together (names and values), but
// for the one large input of the pages that take one (an imported file, a
// custom report's HTML): pages repeat their parameters in links and hidden
// copies many times, and that is all they carry there.
inline constexpr std::uint64_t kLargestRequestParameters = 64 * 1024;
// The largest form body read before a login: a login form with the
// parameters of the page it leads to.
inline constexpr std::uint64_t kLargestFormDataBeforeLogin = 16 * 1024;
// The largest form body read for a read-only user, whose pages store no
// upload and take no large input: the parameters' bytes with room for their
// encoding.
inline constexpr std::uint64_t kLargestFormDataOfReadOnlyUser = 4 * kLargestRequestParameters;

// The largest bodies read for a request: forms, and SOAP envelopes (a body
// that starts like an XML document).
struct RequestBodyLimits {
    std::uint64_t form = kLargestFormData;
    std::uint64_t envelope = kLargestFormData;
};

// One request: writes the whole answer. Failures of the page become HTML
// error pages (status 200); only failures while building the page writer or
// the data context leave it. The form source is the page that sent the
// request (its Origin header, else its Referer; empty for none).
void HandleWebReportsRequest(ClientWriter& client, WebReportsGlobalState& globalState,
                             WebReportsODBCDatabase& reportingDatabase, std::string_view method, std::string_view query,
                             std::string_view cookieHeader, std::uint32_t clientAddress, std::string_view contentType,
                             std::uint64_t bodyLength, std::string_view host, std::string_view formSource = {});

// The query text for GET, the body for POST (read in 2048-byte rounds up to
// the declared length, a large one into a mapping of its own); ExceptionPL
// "Unknown form method." otherwise. RequestTooLarge for a body over the
// limit of its kind, before that much is read.
class RequestTooLarge : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};
RequestBodyBuffer ReadFormData(ClientWriter& client, std::string_view method, std::string_view query,
                               std::uint64_t bodyLength, const RequestBodyLimits& limits = {});

// The name of the one parameter the page takes beyond
// kLargestRequestParameters ("xmlReport" of the import page, "ReportData" of
// the pages that save or edit a report); "" for every other page.
std::string_view LargeInputOfPage(std::string_view page);

// Routes a logged-in request to its report or page.
void DispatchPage(WebReportsHTML& writer, WebReportsDataContext& context, URLParameters& parameters,
                  WebReportsUser& user, CookieJar& cookies, bool offline);

// The parameters of a saved report ("page" = "Report" and "ReportID") into
// newParameters; false when the request names none; SiteReportRefused for a
// site's report the loader refused. The saved-report pages
// install the loader; without it every saved report is unknown.
bool ApplyStoredReportParameters(WebReportsDataContext& context, const URLParameters& parameters, WebReportsUser& user,
                                 URLParameters& newParameters);
struct StoredReportParameters {
    bool custom = false;      // a custom report: shown by the page "CustomReport"
    std::string name;         // "ReportName"
    std::string urlText;      // the stored query text
    std::string savedFilter;  // "FilterName" when not empty
    std::string refusal;      // why a site's report cannot be opened; "" when it can
};
// A site's report whose parameters break the rule of template reports
// (TemplateParameters.h): shown as the "Single Report" page with the reason.
class SiteReportRefused : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};
// Finds a saved report by its "ReportID" text for the user; false when none.
using StoredReportLoader = bool (*)(WebReportsDataContext& context, WebReportsUser& user, std::string_view reportID,
                                    StoredReportParameters& report);
void SetStoredReportLoader(StoredReportLoader loader);

// Prepares a data context and the user record for a user without a browser
// request (a scheduled run): a store key of its own (the text digest of the
// lower-cased name and the reporting database's time), the per-user stores of
// that key dropped, the user's administrator flag and settings read, and
// what the user may see under its filters set up as for a page.
void SetUpScheduledUserContext(WebReportsDataContext& context, WebReportsUser& user);

// Installs the router's own pages (Create Report, LoadingStatus, LoggingIn).
void InstallRouterPages();
