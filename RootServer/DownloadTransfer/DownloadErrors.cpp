#include "RootServer/DownloadTransfer/DownloadErrors.h"

#include <exception>
#include <mutex>

#include "RootServer/DownloadTransfer/DownloadErrorsInternal.h"
#include "Sharewell/Base/CaughtException.h"
#include "Sharewell/Files/FileErrors.h"

namespace {

template <typename... T>
void RegisterCatchers() {
    (RegisterExceptionCatcher(&CatchExceptionOfType<T>), ...);
}

// Registered at load, so that a job's exception carried to another thread
// keeps its class from the start.
const struct RegisterAtStart {
    RegisterAtStart() { RegisterDownloadExceptionCapturers(); }
} registerAtStart;

}  // namespace

void ClassifyDownloadException(std::string& retryText, std::string& failureText) {
    try {
        throw;
    } catch (const HttpHandlerKilled&) {
        throw;
    } catch (const HttpHandlerCANCEL&) {
        throw;
    } catch (const DownloadInactivityTimeout&) {
        retryText = "DownloadInactivityTimeout";
    } catch (const Http_err_UrlMonError&) {
        retryText = "Http_err_UrlMonError";
    } catch (const Http_err_SOCKET_START&) {
        retryText = "Http_err_SOCKET_START";
    } catch (const Http_err_SOCKET_CREATE&) {
        retryText = "Http_err_SOCKET_CREATE";
    } catch (const Http_err_SOCKET_CONNECT&) {
        retryText = "Http_err_SOCKET_CONNECT";
    } catch (const Http_err_SOCKET_SEND&) {
        retryText = "Http_err_SOCKET_SEND";
    } catch (const Http_err_SOCKET_RECEIVE&) {
        retryText = "Http_err_SOCKET_RECEIVE";
    } catch (const Http_err_SHORT_RESPONSE&) {
        retryText = "Http_err_SHORT_RESPONSE";
    } catch (const Http_err_SSL3&) {
        retryText = "Http_err_SSL3";
    } catch (const Http_err_SOCKET_WSOCK&) {
        retryText = "Http_err_SOCKET_WSOCK";
    } catch (const HttpRestartableBadRangeSpecifier&) {
        failureText = "HttpRestartableBadRangeSpecifier";
    } catch (const HttpRestartableBadHttpStatus&) {
        retryText = "HttpRestartableBadHttpStatus";
    } catch (const HttpRestartableBadContent&) {
        failureText = "HttpRestartableBadContent";
    } catch (const HttpRestartableSizeMismatch&) {
        retryText = "HttpRestartableSizeMismatch";
    } catch (const HttpRestartableHashMismatch&) {
        failureText = "HttpRestartableHashMismatch";
    } catch (const Http_err_CreateURLMoniker&) {
        failureText = "Http_err_CreateURLMoniker";
    } catch (const Http_err_CreateBindCtx&) {
        failureText = "Http_err_CreateBindCtx";
    } catch (const Http_err_RegisterBindStatusCallback&) {
        failureText = "Http_err_RegisterBindStatusCallback";
    } catch (const Http_err_BindToStorage&) {
        failureText = "Http_err_BindToStorage";
    } catch (const Http_err_AuthenticationFailed&) {
        failureText = "Http_err_AuthenticationFailed";
    } catch (const Http_err_PROTOCOL&) {
        failureText = "Http_err_PROTOCOL";
    } catch (const Http_err_MEMORY&) {
        failureText = "Http_err_MEMORY";
    } catch (const Http_err_BAD_SERVERNAME&) {
        failureText = "Http_err_BAD_SERVERNAME";
    } catch (const Http_err_SSL1&) {
        failureText = "Http_err_SSL1";
    } catch (const Http_err_SSL2&) {
        failureText = "Http_err_SSL2";
    } catch (const Http_err_BAD_URL&) {
        failureText = "Http_err_BAD_URL";
    } catch (const Http_err_PROXY_CONNECT&) {
        failureText = "Http_err_PROXY_CONNECT";
    } catch (const HttpHandlerPAUSE&) {
        retryText = "HttpHandlerPAUSE";
    } catch (const HttpFailureError& error) {
        failureText = error.GetMessage();
    } catch (const HttpRetryError& error) {
        retryText = error.GetMessage();
    } catch (const std::exception& error) {
        failureText = error.what();
    } catch (...) {
        retryText = "Unexpected communications error";
    }
}

void RegisterDownloadExceptionCapturers() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterCatchers<std::exception, ExceptionPL>();
        RegisterCatchers<Http_err_AuthenticationFailed, Http_err_PROTOCOL, Http_err_BAD_SERVERNAME,
                         Http_err_SOCKET_START, Http_err_SOCKET_CREATE, Http_err_SOCKET_CONNECT, Http_err_SOCKET_SEND,
                         Http_err_SOCKET_RECEIVE, Http_err_SHORT_RESPONSE, Http_err_SSL1, Http_err_SSL2, Http_err_SSL3,
                         Http_err_PROXY_CONNECT, Http_err_SOCKET_WSOCK>();
        RegisterCatchers<Http_err_CreateURLMoniker, Http_err_CreateBindCtx, Http_err_RegisterBindStatusCallback,
                         Http_err_BindToStorage, Http_err_UrlMonError, Http_err_BAD_URL, Http_err_MEMORY,
                         DownloadInactivityTimeout>();
        RegisterCatchers<FileIOError, FormatError, BadFileNameError, DirectoryFoundError, DirectoryNotFoundError,
                         DiskFullError, EndOfFileError, FileBusyError, FileCopyError, FileFoundError, FileLockError,
                         FileMoveError, FileNotFoundError, FilePermissionError, FileSeekError>();
        RegisterCatchers<HttpHandlerKilled, HttpHandlerCANCEL, HttpHandlerPAUSE, HttpRestartableHashMismatch,
                         HttpRestartableBadContent, HttpRestartableBadHttpStatus, HttpRestartableSizeMismatch,
                         HttpRestartableBadRangeSpecifier>();
    });
}
