#pragma once
// One line for a named log. The stream asks the router once, at construction,
// whether the log is enabled; when it is not, nothing appended is ever
// formatted (IsDisabled lets callers skip building costly texts as well).
// On destruction the text goes to the router as one line.
//
//     LogStream("debug") << "Opened " << count << " files";

#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

#include "Sharewell/Base/StringPL.h"

class LogStream {
public:
    explicit LogStream(std::string_view logName);
    LogStream(const LogStream&) = delete;
    LogStream& operator=(const LogStream&) = delete;
    ~LogStream();

    bool IsDisabled() const { return !text_; }

    // Texts and numbers, in their ordinary stream form (integers in decimal).
    template <typename T>
    LogStream& operator<<(const T& value) {
        if (text_) *text_ << value;
        return *this;
    }
    LogStream& operator<<(const StringPL& text);
    LogStream& operator<<(std::ostream& (*manipulator)(std::ostream&));

    // The text appended so far (empty for a disabled log).
    std::string GetText() const;

private:
    std::string logName_;
    std::unique_ptr<std::ostringstream> text_;
};
