/*
 * Collects one log line in memory and hands it to the router on destruction. A null text_ marks a
 * disabled log and is tested before each use, so a log enabled later does not revive a stream that
 * already exists.
 */
#include "Sharewell/Log/LogStream.h"

#include <locale>

#include "Sharewell/Log/LogManager.h"

LogStream::LogStream(std::string_view logName) {
    if (!LogManager::IsLogEnabled(logName)) return;
    logName_.assign(logName);
    text_ = std::make_unique<std::ostringstream>();
    text_->imbue(std::locale::classic());  // no digit grouping, whatever the global locale
}

LogStream::~LogStream() {
    if (!text_) return;
    try {
        // The view points into text_, which as a member outlives this destructor's body.
        LogManager::Instance().WriteLine(logName_, text_->view());
    } catch (...) {
        // Logging never fails its callers.
    }
}

LogStream& LogStream::operator<<(const StringPL& text) {
    if (text_) *text_ << text.view();
    return *this;
}

LogStream& LogStream::operator<<(std::ostream& (*manipulator)(std::ostream&)) {
    if (text_) *text_ << manipulator;
    return *this;
}

std::string LogStream::GetText() const { return text_ ? text_->str() : std::string(); }
