#pragma once
// Owns a log writer and keeps it registered with the router for its own
// lifetime. Its destruction unregisters the writer, hands it the lines still
// queued for it, and deletes it.

#include <memory>

#include "Sharewell/Log/LogWriter.h"

class LogWriterRegistration {
public:
    explicit LogWriterRegistration(std::unique_ptr<LogWriter> writer);
    // Takes ownership of a writer made with new.
    explicit LogWriterRegistration(LogWriter* writer);
    LogWriterRegistration(const LogWriterRegistration&) = delete;
    LogWriterRegistration& operator=(const LogWriterRegistration&) = delete;
    ~LogWriterRegistration();

    LogWriter* GetWriter() const { return writer_.get(); }

private:
    std::unique_ptr<LogWriter> writer_;
};
