#pragma once
// The session cache file: the computer, Patchel result-time, action and
// action-result stores of one session (and the action-site store, written
// for reference only) in one XML document, compressed or plain, so that a
// restarted server fills those stores from disk and their next refreshes
// read only what changed. The file is replaced whole through a temporary
// file; a file whose root names another action-site epoch is deleted when
// read.

#include <memory>
#include <vector>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/XML/XMLHandler.h"
#include "WebReports/Data/Sessions/WebReportsSession.h"

class StatusUpdater;

class WebReportsSessionNotReadyToWriteToDisk : public ExceptionPL {
public:
    WebReportsSessionNotReadyToWriteToDisk()
        : ExceptionPL("Attempted to write an incompletely loaded Web Reports session to disk.") {}
};

class InvalidWebReportsSessionException : public ExceptionPL {
public:
    InvalidWebReportsSessionException() : ExceptionPL("InvalidWebReportsSessionException") {}
};

// The write gave way: its stop condition held while it wrote. The previous
// file stays as it was.
class SessionCacheWriteStopped : public ExceptionPL {
public:
    SessionCacheWriteStopped() : ExceptionPL("The session cache file write gave way.") {}
};

// The action-result, Patchel and property-result stores have finished their
// first refresh.
bool IsSessionReadyToWriteToDisk(WebReportsSession& session);

// Writes the file at `path` (readable: one element per line, indented;
// compress: the compressed container). WebReportsSessionNotReadyToWriteToDisk
// when the session is not ready; SessionCacheWriteStopped when `stop` (if
// given) said so while it wrote; other errors pass. A write that does not
// end leaves the previous file in place.
void WriteWebReportsSessionToDisk(WebReportsSession& session, const FileLocation& path, bool readable, bool compress,
                                  const SessionCacheWriteStop& stop = {});

// Reads the file into the session's stores, compressed or plain. A file
// whose root does not fit the session is deleted; other errors pass.
void LoadWebReportsSessionFromDisk(WebReportsSession& session, const FileLocation& path, StatusUpdater& status);

// The reader's handler: checks the root against the session, then hands
// each known section to its store's handler.
class WebReportsSessionFileXMLHandler : public XMLHandler {
public:
    WebReportsSessionFileXMLHandler(WebReportsSession& session, StatusUpdater& status);
    ~WebReportsSessionFileXMLHandler() override;

    void StartElement(ConstData name, const XMLAttributeList& attributes) override;
    void EndElement(ConstData name) override;
    void Characters(ConstData text) override;

private:
    enum class Kind { Document, Root, Section, Other };

    WebReportsSession& session_;
    StatusUpdater& status_;
    std::vector<Kind> open_{Kind::Document};
    std::unique_ptr<XMLHandler> section_;
};
