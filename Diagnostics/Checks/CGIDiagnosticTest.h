#pragma once
// A plug-in of the root server answers a plain GET with HTTP status 200.

#include <cstdint>
#include <string>

#include "Diagnostics/Checks/DiagnosticTest.h"

class CGIDiagnosticTest : public DiagnosticTest {
public:
    enum Result : std::int32_t { Passed = 0, RequestFailed = 1, BadStatus = 2 };

    CGIDiagnosticTest() = default;
    CGIDiagnosticTest(std::string title, std::string url, std::string testId, bool failureSeverity);

    // GETs the URL with the GetPost client, the body into a temporary file
    // that is never read: 1 when the client failed (also when no temporary
    // file could be made: the client's "file open" code), 0 for status 200,
    // else 2.
    std::int32_t Run() override;
    std::string ResultText(std::int32_t code) const override;

    const std::string& URL() const { return url_; }

private:
    std::string url_;
    std::int32_t httpStatus_ = 0;
    std::int32_t returnCode_ = 0;
};

// The name of a GetPost client return code ("err_SOCKET_CONNECT" for -8),
// "(unknown error)" for one it does not define.
std::string GetPostReturnCodeName(std::int32_t code);
