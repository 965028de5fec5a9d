#include "RootServer/DownloadTransfer/DownloadErrors.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "RootServer/DownloadTransfer/DownloadErrorsInternal.h"
#include "Sharewell/Base/CaughtException.h"
#include "Sharewell/Files/FileErrors.h"

namespace {

struct Sorted {
    std::string retry = "old retry";
    std::string failure = "old failure";
};

Sorted Sort(const std::function<void()>& raise) {
    Sorted sorted;
    try {
        raise();
    } catch (...) {
        ClassifyDownloadException(sorted.retry, sorted.failure);
    }
    return sorted;
}

template <typename T>
std::function<void()> Raise() {
    return [] { throw T(); };
}

}  // namespace

TEST(DownloadErrors, EachCauseGivesItsRetryOrFailureText) {
    struct Case {
        std::function<void()> raise;
        const char* retry;    // null: the failure text is set
        const char* failure;  // null: the retry text is set
    };
    const Case cases[] = {
        {Raise<DownloadInactivityTimeout>(), "DownloadInactivityTimeout", nullptr},
        {Raise<Http_err_UrlMonError>(), "Http_err_UrlMonError", nullptr},
        {Raise<Http_err_SOCKET_CONNECT>(), "Http_err_SOCKET_CONNECT", nullptr},
        {Raise<Http_err_SOCKET_RECEIVE>(), "Http_err_SOCKET_RECEIVE", nullptr},
        {Raise<Http_err_SHORT_RESPONSE>(), "Http_err_SHORT_RESPONSE", nullptr},
        {Raise<Http_err_SSL3>(), "Http_err_SSL3", nullptr},
        {Raise<Http_err_SOCKET_WSOCK>(), "Http_err_SOCKET_WSOCK", nullptr},
        {Raise<HttpRestartableBadHttpStatus>(), "HttpRestartableBadHttpStatus", nullptr},
        {Raise<HttpRestartableSizeMismatch>(), "HttpRestartableSizeMismatch", nullptr},
        {Raise<HttpHandlerPAUSE>(), "HttpHandlerPAUSE", nullptr},
        {Raise<HttpRestartableBadRangeSpecifier>(), nullptr, "HttpRestartableBadRangeSpecifier"},
        {Raise<HttpRestartableBadContent>(), nullptr, "HttpRestartableBadContent"},
        {Raise<HttpRestartableHashMismatch>(), nullptr, "HttpRestartableHashMismatch"},
        {Raise<Http_err_CreateURLMoniker>(), nullptr, "Http_err_CreateURLMoniker"},
        {Raise<Http_err_BindToStorage>(), nullptr, "Http_err_BindToStorage"},
        {Raise<Http_err_AuthenticationFailed>(), nullptr, "Http_err_AuthenticationFailed"},
        {Raise<Http_err_PROTOCOL>(), nullptr, "Http_err_PROTOCOL"},
        {Raise<Http_err_BAD_SERVERNAME>(), nullptr, "Http_err_BAD_SERVERNAME"},
        {Raise<Http_err_BAD_URL>(), nullptr, "Http_err_BAD_URL"},
        {Raise<Http_err_MEMORY>(), nullptr, "Http_err_MEMORY"},
        {Raise<Http_err_PROXY_CONNECT>(), nullptr, "Http_err_PROXY_CONNECT"},
        {[] { throw HttpFailureError("service says no"); }, nullptr, "service says no"},
        {[] { throw HttpRetryError("service says later"); }, "service says later", nullptr},
        {Raise<DiskFullError>(), nullptr, "class DiskFullError"},
        {[] { throw std::runtime_error("plain"); }, nullptr, "plain"},
        {[] { throw 42; }, "Unexpected communications error", nullptr},
    };
    for (const Case& c : cases) {
        const Sorted sorted = Sort(c.raise);
        if (c.retry) {
            EXPECT_EQ(sorted.retry, c.retry);
            EXPECT_EQ(sorted.failure, "old failure") << c.retry;
        } else {
            EXPECT_EQ(sorted.failure, c.failure);
            EXPECT_EQ(sorted.retry, "old retry") << c.failure;
        }
    }
}

TEST(DownloadErrors, KilledAndCancelledPassOn) {
    EXPECT_THROW(Sort(Raise<HttpHandlerKilled>()), HttpHandlerKilled);
    EXPECT_THROW(Sort(Raise<HttpHandlerCANCEL>()), HttpHandlerCANCEL);
}

TEST(DownloadErrors, CapturedExceptionsKeepTheirClass) {
    RegisterDownloadExceptionCapturers();
    RegisterDownloadExceptionCapturers();  // a second call registers nothing more
    const auto capture = [](const std::function<void()>& raise) {
        try {
            raise();
        } catch (...) {
            return CaptureCurrentException();
        }
        return std::unique_ptr<CaughtException>();
    };
    EXPECT_THROW(RethrowCaughtException(capture(Raise<FileNotFoundError>())), FileNotFoundError);
    EXPECT_THROW(RethrowCaughtException(capture(Raise<HttpRestartableHashMismatch>())), HttpRestartableHashMismatch);
    EXPECT_THROW(RethrowCaughtException(capture(Raise<Http_err_SOCKET_CONNECT>())), Http_err_SOCKET_CONNECT);
    EXPECT_THROW(RethrowCaughtException(capture(Raise<DownloadInactivityTimeout>())), DownloadInactivityTimeout);
}
