/*
 * Fetches a URL over HTTP with the GetPost client and judges the answer by its status alone. Run
 * leaves the client's return code and the HTTP status in the object, and ResultText combines them
 * with Run's result into a sentence, so it describes the latest Run and belongs after it.
 */
#include "Diagnostics/Checks/CGIDiagnosticTest.h"

#include <utility>

#include "Sharewell/Files/TemporaryFiles.h"
#include "Windows/GetPost/GetPost.h"

CGIDiagnosticTest::CGIDiagnosticTest(std::string title, std::string url, std::string testId, bool failureSeverity)
    : DiagnosticTest(std::move(title), std::move(testId), failureSeverity), url_(std::move(url)) {}

std::int32_t CGIDiagnosticTest::Run() {
    // Without this, a run that throws would keep the status of an earlier one.
    httpStatus_ = 0;
    try {
        // Lives to the end of the try block, so the file is there for the whole request.
        const TemporaryFile body;
        GetPostConnectionSettings direct;
        int status = 0;
        returnCode_ = HTTPGetDefaultHeaders(url_.c_str(), body.GetLocation().GetSystemPath().c_str(), nullptr, nullptr,
                                            0, &status, direct);
        httpStatus_ = status;
    } catch (const std::exception&) {
        // No file to receive the answer in: as if the client could not open it.
        returnCode_ = kGetPostFileOpen;
    }
    // The client's own failure is judged before the status: a refused connection gives
    // RequestFailed, a 404 that arrived gives BadStatus.
    if (returnCode_ != kGetPostOK) return RequestFailed;
    return httpStatus_ == 200 ? Passed : BadStatus;
}

std::string CGIDiagnosticTest::ResultText(std::int32_t code) const {
    switch (code) {
        case RequestFailed: return "The GetHttp call failed with error " + GetPostReturnCodeName(returnCode_);
        case BadStatus: return "The HTTP request failed with status " + std::to_string(httpStatus_);
        default: return DiagnosticTest::ResultText(code);
    }
}

std::string GetPostReturnCodeName(std::int32_t code) {
    switch (code) {
        case -1: return "err_SOCKET_START";
        case -2: return "err_PROTOCOL";
        case -3: return "err_MEMORY";
        case -4: return "err_NOFILE";
        case -5: return "err_FILE_OPEN";
        case -6: return "err_BAD_SERVERNAME";
        case -7: return "err_SOCKET_CREATE";
        case -8: return "err_SOCKET_CONNECT";
        case -9: return "err_SOCKET_SEND";
        case -10: return "err_SOCKET_RECEIVE";
        case -11: return "err_SSL1";
        case -12: return "err_SSL2";
        case -13: return "err_SSL3";
        case -20: return "err_BAD_URL";
        case -21: return "err_PROXY_CONNECT";
        case -22: return "err_THREAD_STARTUP";
        case -23: return "err_THREAD_EXCEPTION";
        case -24: return "err_THREAD_STARTUP2";
        case -25: return "err_THREAD_STARTUP3";
        case -100: return "err_CANCEL";
        case -101: return "err_ERROR";
        // Also reached for codes in the gaps, such as -14.
        default: return "(unknown error)";
    }
}
