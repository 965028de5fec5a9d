/*
 * Keeps a writer registered for as long as its owner lives. The destructor's body unregisters it
 * first, and only then does the member writer_ delete it; a null writer is accepted and never
 * reaches the router.
 */
#include "Sharewell/Log/LogWriterRegistration.h"

#include "Sharewell/Log/LogManager.h"

LogWriterRegistration::LogWriterRegistration(std::unique_ptr<LogWriter> writer) : writer_(std::move(writer)) {
    if (writer_) LogManager::Instance().RegisterWriter(*writer_);
}

LogWriterRegistration::LogWriterRegistration(LogWriter* writer)
    : LogWriterRegistration(std::unique_ptr<LogWriter>(writer)) {}

LogWriterRegistration::~LogWriterRegistration() {
    if (writer_) LogManager::Instance().UnregisterWriter(*writer_);
}
