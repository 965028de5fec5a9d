#include "WebReports/Web/Router/DispatchInternal.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <optional>

#include "Database/Interface/ODBCErrors.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/Log/IgnoredFailure.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/ReportProgress/ColumnSorting.h"
#include "WebReports/Base/Request/Cookies.h"
#include "WebReports/Base/Request/FormFields.h"
#include "WebReports/Base/Request/SOAPRequestParser.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Base/Text/DebugLog.h"
#include "WebReports/Base/Text/TextDigests.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Data/FilterRequests/ReportFilterRequests.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/FormTokens/FormTokens.h"
#include "WebReports/Web/Frame/ErrorPages.h"
#include "WebReports/Web/Frame/Help.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/Login/LoginGate.h"
#include "WebReports/Web/Login/LoginPages.h"
#include "WebReports/Web/ReportCore/ReportBase.h"
#include "WebReports/Web/Router/CreateReportPage.h"
#include "WebReports/Web/Router/PageTable.h"
#include "WebReports/Web/Router/RequestBodyTurns.h"

namespace {

std::atomic<StoredReportLoader> installedLoader{nullptr};

class NoSuchReportID : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

void LogParameters(const URLParameters& parameters) {
    if (!IsDebugLogEnabled()) return;
    LogDebugLine("--- printing parameters:");
    for (const auto& [name, parameter] : parameters.GetAll()) {
        // Names holding Password (any case), SavedReportCode or FormToken are left out.
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (lower.find("password") != std::string::npos || lower.find("savedreportcode") != std::string::npos ||
            lower.find("formtoken") != std::string::npos)
            continue;
        for (const std::string& value : parameter.GetValues()) LogDebugLine(name + "=" + value);
    }
    LogDebugLine("--- done.");
}

}  // namespace

void SetStoredReportLoader(StoredReportLoader loader) { installedLoader = loader; }

void SetUpScheduledUserContext(WebReportsDataContext& context, WebReportsUser& user) {
    // A store key of the run's own: the per-user stores are built afresh
    // for it, as for a login.
    std::string lowerName = user.GetName();
    for (char& c : lowerName) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const std::string key = TextDigest(lowerName + context.GetReportingDatabase().GetDatabaseTime());
    user.SetStoreKey(key);
    context.SetUser(user.GetName(), key);
    context.GetGlobalState().ResetUserStores(key);
    context.GetReportingDatabase().GetUserInfo(user);
    LogDebugLine("User retrieved...");
    InitDataContextFilters(context, user);
    context.PrepareVisibleSets();
}

namespace {

// A body over its limit by a little is read and dropped before the refusal,
// so that the client, still sending, gets the answer; a larger one is
// refused at once and its connection closed.
constexpr std::uint64_t kLargestDrainedBody = 2 * 1024 * 1024;

[[noreturn]] void RefuseBody(ClientWriter& client, std::uint64_t remaining) {
    char buffer[2048];
    while (remaining > 0 && remaining <= kLargestDrainedBody) {
        std::size_t received = 0;
        if (!client.Read(buffer, sizeof buffer, received) || received == 0) break;
        remaining -= std::min<std::uint64_t>(received, remaining);
    }
    throw RequestTooLarge(LocalizeText("The request is too large."));
}

}  // namespace

RequestBodyBuffer ReadFormData(ClientWriter& client, std::string_view method, std::string_view query,
                               std::uint64_t bodyLength, const RequestBodyLimits& limits) {
    if (method == "GET") return RequestBodyBuffer(std::string(query));
    if (method != "POST") throw ExceptionPL(LocalizeText("Unknown form method."));
    if (bodyLength > std::max(limits.form, limits.envelope)) RefuseBody(client, bodyLength);
    // The body's kind is known from its first bytes; its own limit is
    // checked then, before the rest is read and room is made for it.
    constexpr std::size_t kKindPrefix = 16;
    bool kindChecked = false;
    RequestBodyBuffer data;
    std::uint64_t remaining = bodyLength;
    char buffer[2048];
    while (remaining > 0) {
        std::size_t received = 0;
        if (!client.Read(buffer, sizeof buffer, received) || received == 0)
            throw ExceptionPL(LocalizeText("Could not read from client."));
        if (received > remaining) received = static_cast<std::size_t>(remaining);
        data.Append(buffer, received);
        remaining -= received;
        if (!kindChecked && (data.Size() >= kKindPrefix || remaining == 0)) {
            kindChecked = true;
            if (bodyLength > (LooksLikeSOAPEnvelope(data.View()) ? limits.envelope : limits.form))
                RefuseBody(client, remaining);
            data.Reserve(static_cast<std::size_t>(bodyLength));
        }
    }
    return data;
}

std::string_view LargeInputOfPage(std::string_view page) {
    if (page == "ImportReport") return "xmlReport";
    if (page == "SaveReport" || page == "CreateNewReport2" || page == "EditStoredReport") return "ReportData";
    return {};
}

namespace {

[[noreturn]] void RefuseParameters() { throw RequestTooLarge(LocalizeText("The request is too large.")); }

}  // namespace

void CheckRequestParameterSizes(const URLParameters& parameters) {
    std::string_view largeInput;
    try {
        largeInput = LargeInputOfPage(parameters.GetValueOrEmpty("page"));
    } catch (const MoreThanOneURLValue&) {}
    std::uint64_t total = 0;
    for (const auto& [name, parameter] : parameters.GetAll()) {
        if (!largeInput.empty() && name == largeInput) continue;
        for (const std::string& value : parameter.GetValues()) total += name.size() + value.size();
    }
    if (total > kLargestRequestParameters) RefuseParameters();
}

void CheckFormDataSizes(std::string_view formData, std::string_view contentType) {
    // The parameters of a body never hold more bytes than the body itself
    // (decoding only shrinks a text; a file's "wr__filename" stands for its
    // part's "filename" header text), so an ordinary request is not walked.
    if (formData.size() <= kLargestRequestParameters) return;
    // The page names the large input; no page name is longer than this.
    constexpr std::size_t kLongestPageName = 64;
    std::string page;
    unsigned pages = 0;
    VisitFormFields(formData, contentType, [&](const FormField& field) {
        if (field.NameIs("page") && ++pages == 1 && field.ValueSize() <= kLongestPageName) page = field.Value();
    });
    const std::string_view largeInput = pages == 1 ? LargeInputOfPage(page) : std::string_view();
    std::uint64_t total = 0;
    VisitFormFields(formData, contentType, [&](const FormField& field) {
        if (!largeInput.empty() && field.NameIs(largeInput)) return;
        total += field.NameSize() + field.ValueSize();
        if (total > kLargestRequestParameters) RefuseParameters();
    });
}

void ParseRequestParameters(WebReportsDataContext& context, std::string_view formData, URLParameters& parameters,
                            std::string_view contentType, std::string_view host) {
    CheckFormDataSizes(formData, contentType);
    parameters.ParseFormData(formData, contentType);
    parameters.SetHost(std::string(host));
    if (parameters.HasParameter("urlID")) {
        const std::int32_t id = parameters.TakeInt("urlID");
        parameters.ParseQueryText(context.GetLongURL(id));
    }
    CheckRequestParameterSizes(parameters);
    LogParameters(parameters);
}

bool ApplyStoredReportParameters(WebReportsDataContext& context, const URLParameters& parameters, WebReportsUser& user,
                                 URLParameters& newParameters) {
    if (!parameters.HasParameter("ReportID") || parameters.GetValueOrEmpty("page") != "Report") return false;
    const std::string id = parameters.GetValue("ReportID");
    StoredReportParameters report;
    const StoredReportLoader loader = installedLoader.load();
    if (loader == nullptr || !loader(context, user, id, report)) throw NoSuchReportID(id);
    if (!report.refusal.empty()) throw SiteReportRefused(report.refusal);
    if (report.custom) {
        newParameters.AddValue("page", "CustomReport");
        newParameters.AddValue("ReportID", id);
    } else if (!report.urlText.empty()) {
        std::string query = URLParameter::WithValue("ReportName", report.name).ToQueryPart() + "&" + report.urlText;
        query = ConvertLegacySortParameters(query);
        newParameters.ParseQueryText(query);
        if (!report.savedFilter.empty()) {
            newParameters.Remove("FilterName");
            newParameters.AddValue("FilterName", report.savedFilter);
        }
    }
    newParameters.SetHost(parameters.GetHost());
    return true;
}

void DispatchPage(WebReportsHTML& writer, WebReportsDataContext& context, URLParameters& parameters,
                  WebReportsUser& user, CookieJar& cookies, bool offline) {
    WebReportsGlobalState& global = context.GetGlobalState();
    try {
        global.RethrowBackgroundFailures();
    } catch (const DatabaseConnectionError&) {
        LogDebugLine(ExceptionToBackgroundText(std::current_exception()));
    } catch (const DatabaseBackgroundFailure& failure) {
        // A line of the database's own, which goes when the database leaves
        // the list; a repeat of the newest only renews its time.
        const std::string text = ExceptionToBackgroundText(failure.GetFailure());
        global.GetErrorList().AddDatabaseError(failure.GetDatabaseName(), text);
        LogDebugLine(failure.GetDatabaseName() + " - " + text);
    } catch (...) {
        const std::string text = ExceptionToBackgroundText(std::current_exception());
        global.SetBackgroundError(text);
        LogDebugLine(text);
    }
    if (!offline) writer.SetOutputModeFromParameters(parameters);
    // Both filters before any page runs: every walk and page sees only what
    // the user's restriction and the request's report filter let through.
    InitDataContextFilters(context, user);

    try {
        URLParameters stored;
        if (ApplyStoredReportParameters(context, parameters, user, stored)) parameters = stored;
        // A saved report's CSV export is named after the report.
        const std::string reportName = parameters.GetValueOrEmpty("ReportName");
        if (!reportName.empty()) writer.SetDownloadName(reportName);
    } catch (const NoSuchReportID& missing) {
        WriteErrorPage(writer, &context, &user, &cookies, &parameters, LocalizeText("Single Report"),
                       LocalizeTextWithArgument("Could not find the report identified by: {id}", missing.GetMessage()));
        return;
    } catch (const SiteReportRefused& refused) {
        WriteErrorPage(writer, &context, &user, &cookies, &parameters, LocalizeText("Single Report"),
                       refused.GetMessage());
        return;
    }
    ReadReportFilterFromRequest(context, parameters, user, CurrentTimeInSeconds());

    PageContext page{writer, parameters, context, 0, user, cookies, ""};
    std::string name = parameters.GetValueOrEmpty("page");
    if (name.empty()) {
        const std::string start = user.GetStartPage();
        if (start == "Overview")
            name = "Main";
        else if (start == "Reports")
            name = "StoredReport";
        else if (start == "Settings")
            name = "Settings";
    }
    if (parameters.TakeBoolOrDefault("ClearHistory", false)) context.ClearHistory();

    const auto refuseToReadOnlyUser = [&] {
        WriteErrorPage(
            writer, &context, &user, &cookies, &parameters, ReadOnlyRefusalTitle(name),
            LocalizeText("As a Read-Only user, you do not have sufficient permissions to access this page."));
    };
    // Reports that change what is stored are refused like the pages.
    if (user.IsReadOnly() && !IsReportAllowedForReadOnlyUser(name)) {
        refuseToReadOnlyUser();
        return;
    }
    if (std::unique_ptr<ReportBase> report = CreateReport(name, page)) {
        report->PrintReport();
        return;
    }
    PageTable& table = PageTable::Instance();
    if (table.HasPage(name)) {
        LogDebugLine("Directed to page: " + name);
        if (user.IsReadOnly() && !IsPageAllowedForReadOnlyUser(name)) {
            refuseToReadOnlyUser();
            return;
        }
        const PageEntry entry = table.GetHandler(name);
        page.pageFlag = entry.flag;
        entry.handler(page);
        return;
    }
    WriteErrorPage(writer, &context, &user, &cookies, &parameters, LocalizeText("Unknown Page"),
                   LocalizeTextWithArgument("Unknown page: {x}", name));
}

namespace {

void LoginAndDispatch(WebReportsHTML& writer, WebReportsDataContext& context, std::string_view contentType,
                      RequestBodyBuffer& formData, CookieJar& cookies, WebReportsUser& user,
                      const LoginRequest& request, std::string_view host) {
    URLParameters parameters;
    ParseRequestParameters(context, formData.View(), parameters, contentType, host);
    // The parameters hold their own copies: the body's memory goes now.
    formData.Release();
    // The anti-forgery token is kept apart, so that no page repeats it.
    TakePostedFormToken(parameters, request.posted, context);
    if (!LoginGate(writer, parameters, cookies, context, user, request)) return;
    LogDebugLine("Login verified...");
    context.GetReportingDatabase().GetUserInfo(user);
    LogDebugLine("User retrieved...");
    if (parameters.HasParameter("Username")) context.GetGlobalState().ResetUserStores(user.GetStoreKey());
    DispatchPage(writer, context, parameters, user, cookies, false);
}

// The fallback when even the error page cannot be written.
void WriteFallbackError(WebReportsHTML& writer, std::string_view message) {
    try {
        if (writer.GetHeadCount() == 0) {
            writer.WriteDocument("HTTP/1.1 200 OK\r\n");
            writer.WriteDocument("Content-type: text/html; charset=iso-8859-1\r\n\r\n");
        }
        writer.WriteDocument("\n " + HTMLWriter::EscapedFor(kOutputNormal, message).Markup() + ".");
    } catch (...) {
        static LogRateLimit limit;
        LogIgnoredFailure(limit, "Could not send the error \"" + std::string(message) + "\"");
    }
}

void WriteErrorAnswer(WebReportsHTML& writer, const std::string& text) {
    LogDebugLine(text);
    try {
        WriteErrorOnlyPage(writer, text);
    } catch (...) {
        WriteFallbackError(writer, text);
    }
}

}  // namespace

namespace {

// Counts what a request's answer sends, so that a page that wrote nothing
// still gets an answer.
class AnswerByteCounter : public ClientWriter {
public:
    explicit AnswerByteCounter(ClientWriter& client) : client_(client) {}
    bool Write(const void* data, std::size_t length) override {
        written_ += length;
        return client_.Write(data, length);
    }
    bool Read(void* buffer, std::size_t length, std::size_t& bytesRead) override {
        return client_.Read(buffer, length, bytesRead);
    }
    void Report(int status, const char* text) override { client_.Report(status, text); }
    void CheckAbort() override { client_.CheckAbort(); }
    void PollInput() override { client_.PollInput(); }
    std::uint64_t Written() const { return written_; }

private:
    ClientWriter& client_;
    std::uint64_t written_ = 0;
};

// After a large body the memory of its parameters and page goes back to the
// system as far as the allocator lets it (the body itself went with its
// mapping): the allocator would keep it for the thread (each kept request
// thread has an arena of its own).
constexpr std::uint64_t kBodyWorthTrimming = 1024 * 1024;

// Who a body's turn is charged to: the logged-in user, by name in lower
// case (names compare so), else the client's address.
std::string BodyClaimant(bool sessionVerified, const WebReportsUser& user, std::uint32_t clientAddress) {
    if (!sessionVerified) return "address " + std::to_string(clientAddress);
    std::string name = user.GetName();
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return "user " + name;
}

// A body that found no turn is read and dropped, so that a client still
// sending it gets the answer (it is within its limit: at most the largest
// form), then refused.
void DropBodyAndAnswerBusy(ClientWriter& client, WebReportsHTML& writer, std::uint64_t bodyLength,
                           const std::string& message) {
    char buffer[2048];
    for (std::uint64_t remaining = bodyLength; remaining > 0;) {
        std::size_t received = 0;
        if (!client.Read(buffer, sizeof buffer, received) || received == 0) break;
        remaining -= std::min<std::uint64_t>(received, remaining);
    }
    writer.SetHTTPStatus("503 Service Unavailable");
    WriteErrorAnswer(writer, message);
}

void HandleRequestAndAnswer(ClientWriter& client, WebReportsGlobalState& globalState,
                            WebReportsODBCDatabase& reportingDatabase, std::string_view method, std::string_view query,
                            std::string_view cookieHeader, std::uint32_t clientAddress, std::string_view contentType,
                            std::uint64_t bodyLength, std::string_view host, std::string_view formSource,
                            std::optional<RequestBodyTurns::Turn>& bodyTurn) {
    WebReportsHTML writer(client);
    std::unique_ptr<WebReportsDataContext> context = globalState.CreateDataContext(reportingDatabase);
    try {
        WebReportsConfiguration& configuration = WebReportsConfiguration::Instance();
        configuration.Reload();
        LogDebugLine("configuration set up...");
        CookieJar cookies;
        cookies.SetSecureTransport(configuration.IsSecureTransport());
        cookies.ParseCookieHeader(cookieHeader);
        LogDebugLine("set cookies...");
        context->GetReportingDatabase().Connect(configuration.GetDSNConnectionString());
        LoginRequest request;
        request.clientAddress = clientAddress;
        request.posted = method == "POST";
        request.foreignFormSource = IsForeignFormSource(formSource, host);
        WebReportsUser user;
        // Before a login a body is read only as far as a login form or a
        // SOAP envelope needs; a logged-in user may post uploads.
        RequestBodyLimits limits{kLargestFormDataBeforeLogin, configuration.GetSOAPRequestLimit()};
        if (bodyLength > 0) {
            request.sessionChecked = true;
            request.sessionVerified = CheckSessionCookies(cookies, *context, user);
            if (request.sessionVerified) limits.form = kLargestFormData;
            // A read-only user's pages take no large input: a body longer
            // than their parameters can be is refused from its length.
            if (request.sessionVerified && bodyLength > kLargestFormDataOfReadOnlyUser) {
                context->GetReportingDatabase().GetUserInfo(user);
                if (user.IsReadOnly()) limits.form = kLargestFormDataOfReadOnlyUser;
            }
        }
        // A long body waits for its turn before it is read, and holds it
        // until the answer is written (RequestBodyTurns.h).
        if (method == "POST" && bodyLength > kBodyBytesWithoutTurn &&
            bodyLength <= std::max(limits.form, limits.envelope)) {
            try {
                bodyTurn.emplace(RequestBodyTurns::Instance(),
                                 BodyClaimant(request.sessionVerified, user, clientAddress), bodyLength,
                                 std::chrono::seconds(configuration.GetLargeRequestWaitSeconds()));
            } catch (const RequestBodiesBusy& busy) {
                LogDebugLine(busy.GetMessage());
                DropBodyAndAnswerBusy(client, writer, bodyLength, busy.GetMessage());
                return;
            }
        }
        RequestBodyBuffer formData = ReadFormData(client, method, query, bodyLength, limits);
        LoginAndDispatch(writer, *context, contentType, formData, cookies, user, request, host);
        // A CSV answer's head waits for its body: one without a body still
        // gets its head.
        writer.FlushPendingHead();
    } catch (const HTMLWriterException&) {
        // The client went away: nothing more can be written.
    } catch (const ODBCException&) {
        reportingDatabase.SetConnected(false);
        WriteErrorAnswer(writer, ExceptionToPageText(std::current_exception()));
    } catch (const WebReportsODBCDatabaseBadVersion& error) {
        reportingDatabase.SetConnected(false);
        WriteErrorAnswer(writer, error.GetMessage());
    } catch (...) {
        WriteErrorAnswer(writer, ExceptionToPageText(std::current_exception()));
    }
}

}  // namespace

void HandleWebReportsRequest(ClientWriter& client, WebReportsGlobalState& globalState,
                             WebReportsODBCDatabase& reportingDatabase, std::string_view method, std::string_view query,
                             std::string_view cookieHeader, std::uint32_t clientAddress, std::string_view contentType,
                             std::uint64_t bodyLength, std::string_view host, std::string_view formSource) {
    // Released last, once the request's memory went back.
    std::optional<RequestBodyTurns::Turn> bodyTurn;
    AnswerByteCounter counted(client);
    HandleRequestAndAnswer(counted, globalState, reportingDatabase, method, query, cookieHeader, clientAddress,
                           contentType, bodyLength, host, formSource, bodyTurn);
    if (counted.Written() == 0) {
        // A request that a page answered with nothing (a part of the page
        // that does not exist) gets the answer that it asks for nothing.
        WebReportsHTML writer(counted);
        writer.SetHTTPStatus("400 Bad Request");
        try {
            WriteErrorOnlyPage(writer, LocalizeText("The request names nothing that this page shows."));
        } catch (const HTMLWriterException&) {}
    }
    if (bodyLength > kBodyWorthTrimming) malloc_trim(0);
}

void InstallRouterPages() {
    PageTable& table = PageTable::Instance();
    table.SetPageHandler("CreateNewReport", PrintCreateReportPage);
    table.SetPageHandler("CreateNewReport2", CreateReportFromType);
    table.SetPageHandler("LoadingStatus", ServeLoadingStatus);
    table.SetPageHandler("LoggingIn", ServeLoggingIn);
    table.SetPageHandler("Help", ServeHelpPage);
}
