#include "Sharewell/Log/IgnoredFailure.h"

#include <exception>

#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/SystemError/MessageTable.h"

std::string DescribeIgnoredFailure() {
    if (!std::current_exception()) return DescribeCurrentException();
    try {
        throw;
    } catch (const FileIOError& error) {
        std::string text = DescribeFileError();
        if (error.GetCode() == 0) return text;
        text += ", code " + std::to_string(error.GetCode());
        if (const auto message = WindowsPlatform::SystemMessageText(error.GetCode())) text += ": " + *message;
        return text;
    } catch (...) {
        return DescribeCurrentException();
    }
}

void LogIgnoredFailure(std::string_view what) noexcept {
    try {
        LogStream line(kIgnoredFailureLog);
        if (!line.IsDisabled()) line << what << ": " << DescribeIgnoredFailure();
    } catch (...) {
        // The line is lost; the failure it tells of stays ignored.
    }
}

void LogIgnoredFailure(LogRateLimit& limit, std::string_view what) noexcept {
    try {
        // Lines of a log nobody reads are not counted as held back.
        if (!LogManager::IsLogEnabled(kIgnoredFailureLog)) return;
        const auto heldBack = limit.Admit();
        if (!heldBack) return;
        LogStream(kIgnoredFailureLog) << what << ": " << DescribeIgnoredFailure() << HeldBackNote(*heldBack);
    } catch (...) {
        // The line is lost; the failure it tells of stays ignored.
    }
}
