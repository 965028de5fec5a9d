/*
 * Saves a web reports session as an XML cache file and fills a session from one. A write goes into
 * a temporary file beside the target, which it replaces only once the document is complete; the
 * sections pass through one sink that can break the write off. A read pushes the file's bytes,
 * compressed or plain, through the parser into a handler that checks the root element and then
 * hands each known section to that section's own handler. The root name and its two attributes tie
 * the sides together: what WriteDocument puts there is what StartElement demands.
 */
#include "WebReports/Data/Sessions/SessionCacheFile.h"

#include <array>

#include "Sharewell/Compressed/CompressedFileErrors.h"
#include "Sharewell/Compressed/CompressedFileReader.h"
#include "Sharewell/Compressed/CompressedFileWriter.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Files/FileReader.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/Pipeline/LineMaker.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/XML/SimpleXMLParserPL.h"
#include "Sharewell/XML/XMLLineWriter.h"
#include "Sharewell/XML/XMLWriter.h"
#include "Store/Action/ActionStoreSection.h"
#include "Store/ActionResult/ActionResultStoreSection.h"
#include "WebReports/Data/Sessions/PatchelResultTimeSection.h"
#include "WebReports/Data/Sessions/WebReportsStatusUpdater.h"

namespace {

constexpr const char* kRootName = "WebReportsSessionExport";

std::string AbbreviationText() {
    // This table only produces the explanatory comment in the file; changing it renames no
    // element. Its size must match the entries: with fewer of them the remaining pointers would be
    // null, and no string can be made from those.
    static const std::array<std::pair<const char*, const char*>, 14> abbreviations{{
        {"rpr", "RetrievedPropertiesResult"},
        {"cid", "ComputerID"},
        {"r", "Result"},
        {"e", "Error"},
        {"pl", "IsPlural"},
        {"ar", "ActionResult"},
        {"s", "State"},
        {"tc", "TryCount"},
        {"rc", "RetryCount"},
        {"ln", "LineNumber"},
        {"lln", "LastLineNumber"},
        {"st", "StartTime"},
        {"et", "EndTime"},
        {"da", "DeletedAction"},
    }};
    std::string text =
        "In order to keep the size of this file manageable, the following \n"
        "abbreviations are used in element names and attribute names:";
    for (const auto& [short_, full] : abbreviations) {
        const std::string name(short_);
        // Right-aligns the names in seven columns: cid gets four spaces and r six. A name longer
        // than seven would wrap the unsigned subtraction to a huge count.
        text += "\n" + std::string(7 - name.size(), ' ') + name + ": " + full;
    }
    return text;
}

// Writes the document through the writer; the action section, written by
// its own XML writer, goes straight into the output between the others.
void WriteDocument(WebReportsSession& session, XMLLineWriter& writer, DataReceiver& output) {
    writer.SetNameChecking(false);
    // Both attributes are needed for reading back: a root without DatabaseName, or with another
    // ActionSiteEpoch than the session's, is rejected.
    writer.WriteDeclaration(kRootName, XMLAttributeList{{"ActionSiteEpoch", session.GetActionSiteEpoch()},
                                                        {"DatabaseName", session.GetDatabaseName()}});
    writer.WriteComment("\r\n" + AbbreviationText() + "\r\n");
    WebReportsStatusUpdater status;
    WriteActionSiteStoreSection(session.GetActionSiteStore(),
                                static_cast<std::int64_t>(session.GetActionStore().GetSequenceNumber()), writer,
                                status);
    session.GetComputerStore().WriteStoreSection(writer, status);
    WritePatchelResultTimeSection(session.GetPatchelResultTimeStore(),
                                  SiteNameLookup::ForSiteStore(session.GetSiteStore()), writer);
    // The action section is built whole in memory and goes out as one piece. It precedes the
    // action results, whose handler is also given the action store on reading.
    std::string actions;
    {
        StringReceiver receiver(actions);
        XMLWriter actionWriter(receiver, 2);
        WriteActionStore(session.GetActionStore(), actionWriter, status);
        actionWriter.Finish();
    }
    // This goes around the writer and its line flattener, so the section lands in its place only
    // if neither still holds back earlier text.
    if (!actions.empty()) output.Receive(ConstData(actions));
    WriteActionResultStore(session.GetActionStore(), session.GetActionResultStore(),
                           session.GetComputerStore().GetComputerIDs(), writer, status);
    writer.Finish();
}

// Hands the file's bytes on, asking the stop condition before each piece:
// every section's text passes here, so a write gives way within one piece.
class StoppableCacheSink : public DataReceiver {
public:
    StoppableCacheSink(DataReceiver& next, const SessionCacheWriteStop& stop) : next_(next), stop_(stop) {}

    void Begin() override { next_.Begin(); }
    void Receive(ConstData data) override {
        // An empty condition never stops a write. The exception leaves
        // WriteWebReportsSessionToDisk before the move, so the cache file already there stays as
        // it was.
        if (stop_ && stop_()) throw SessionCacheWriteStopped();
        next_.Receive(data);
    }
    void End() override { next_.End(); }

private:
    DataReceiver& next_;
    const SessionCacheWriteStop& stop_;
};

// Tries the file as compressed and, when its starting bytes say otherwise, opens it again as plain
// text. Only that one error leads to the second attempt; others go to the caller. The parser
// receives pieces of up to 65536 bytes cut anywhere, so an element may span two of them.
void ParseFile(const FileLocation& path, SimpleXMLParserPL& parser) {
    std::array<char, 65536> buffer{};
    {
        // The scope closes this opening of the file before the plain reader opens it again.
        FileReadingPath file(path);
        LogStream("debug") << "Attempting to read compressed cache file...";
        try {
            CompressedFileReader reader(file);
            parser.Begin();
            while (reader.HasMore()) {
                const std::size_t count = reader.ReadSome(MutableData(buffer.data(), buffer.size()));
                parser.Receive(ConstData(buffer.data(), count));
            }
            // Comes before the parser's End, so a file with a bad ending raises its error before
            // the document counts as finished.
            reader.VerifyEnd();
            parser.End();
            return;
        } catch (const FileStartingBytesNotRecognized&) {}
    }
    LogStream("debug") << "Attempting to read uncompressed cache file...";
    FileReader reader(path);
    parser.Begin();
    while (reader.HasMore()) {
        const std::size_t count = reader.ReadSome(MutableData(buffer.data(), buffer.size()));
        parser.Receive(ConstData(buffer.data(), count));
    }
    parser.End();
}

}  // namespace

bool IsSessionReadyToWriteToDisk(WebReportsSession& session) {
    return session.GetActionResultStore().IsLoaded() && session.GetPatchelStore().HasRefreshedOnce() &&
           session.GetRetrievedPropertyResultStore().IsLoaded();
}

void WriteWebReportsSessionToDisk(WebReportsSession& session, const FileLocation& path, bool readable, bool compress,
                                  const SessionCacheWriteStop& stop) {
    // Refused before a temporary file is made, so a session still loading cannot replace an
    // earlier, fuller cache file.
    if (!IsSessionReadyToWriteToDisk(session)) throw WebReportsSessionNotReadyToWriteToDisk();
    // In the target's own folder, so that the final move stays within one volume and need not copy
    // the data.
    const TemporaryFile temporary = TemporaryFile::TemporaryFileIn(path.GetParent());
    {
        FileWritingPath file(temporary.GetLocation());
        std::unique_ptr<DataReceiver> sink;
        if (compress)
            sink = std::make_unique<CompressedFileWriter>(file);
        else
            sink = std::make_unique<FileDataSink>(file);
        // Text runs from the writer through the flattener and this sink to the file. WriteDocument
        // also gets this sink as its direct output, so the action section cannot slip past the
        // stop condition.
        StoppableCacheSink stoppable(*sink, stop);
        LineFlattener lines(ConstData("\r\n"), stoppable);
        XMLLineWriter writer(lines, readable ? 0 : 2);
        WriteDocument(session, writer, stoppable);
        // Closed here so that the file is no longer open for writing when it is moved.
        file.Close();
    }
    MoveFileReplacing(temporary.GetLocation(), path);
}

// A file whose root does not fit this session is deleted, since it would be rejected at each later
// load too. Other errors, such as a malformed number in a section, pass to the caller and leave
// the file in place.
void LoadWebReportsSessionFromDisk(WebReportsSession& session, const FileLocation& path, StatusUpdater& status) {
    WebReportsSessionFileXMLHandler handler(session, status);
    SimpleXMLParserPL parser(handler);
    try {
        ParseFile(path, parser);
    } catch (const InvalidWebReportsSessionException&) {
        // The exception has already unwound ParseFile, so its readers are gone before the file is
        // deleted.
        DeleteFileOrDirectoryIfPresent(path);
    }
}

WebReportsSessionFileXMLHandler::WebReportsSessionFileXMLHandler(WebReportsSession& session, StatusUpdater& status)
    : session_(session), status_(status) {
    status_.SetRange(0, 1250);
}

WebReportsSessionFileXMLHandler::~WebReportsSessionFileXMLHandler() = default;

// Each start pushes exactly one kind and each end pops one, so the top of the stack is the kind of
// the enclosing element. Only direct children of an accepted root can open a section.
void WebReportsSessionFileXMLHandler::StartElement(ConstData name, const XMLAttributeList& attributes) {
    const Kind parent = open_.back();
    const std::string element(name.begin, name.size());
    if (parent == Kind::Document && element == kRootName) {
        bool epochMatches = false;
        bool named = false;
        for (const XMLAttribute& attribute : attributes) {
            if (attribute.name == "ActionSiteEpoch") epochMatches = attribute.value == session_.GetActionSiteEpoch();
            if (attribute.name == "DatabaseName") named = true;
        }
        // The epoch must be equal, while the database name only has to be present; its value is
        // not compared. This runs before any section is opened, so a rejected file has put nothing
        // into the stores.
        if (attributes.empty() || !named || !epochMatches) throw InvalidWebReportsSessionException();
        open_.push_back(Kind::Root);
        return;
    }
    if (parent == Kind::Root) {
        std::unique_ptr<XMLHandler> handler;
        // Site names in this section are resolved against the session's own site store.
        if (element == "PatchelResultTimeStore")
            handler = std::make_unique<PatchelResultTimeStoreXMLHandler>(
                session_.GetPatchelResultTimeStore(), status_, SiteNameLookup::ForSiteStore(session_.GetSiteStore()));
        else if (element == "ActionResultsStore")
            handler = std::make_unique<ActionResultStoreXMLHandler>(session_.GetActionStore(),
                                                                    session_.GetActionResultStore(), status_);
        else if (element == "ActionStore")
            handler = std::make_unique<ActionStoreXMLHandler>(session_.GetActionStore(), status_);
        else if (element == "ComputerStore")
            handler = std::make_unique<ComputerStoreXMLHandler>(session_.GetComputerStore(), status_);
        if (handler) {
            section_ = std::move(handler);
            // The new handler is given its section's own start element, with the attributes that
            // stand there. It stays in use until another known section replaces it or the root
            // ends.
            section_->StartElement(name, attributes);
            open_.push_back(Kind::Section);
            return;
        }
    }
    if (section_) section_->StartElement(name, attributes);
    open_.push_back(Kind::Other);
}

void WebReportsSessionFileXMLHandler::EndElement(ConstData name) {
    // The root's end is not passed on, as its start was not; it only releases the last section's
    // handler.
    if (open_.back() == Kind::Root)
        section_.reset();
    else if (section_)
        section_->EndElement(name);
    open_.pop_back();
}

void WebReportsSessionFileXMLHandler::Characters(ConstData text) {
    // Text before the first known section has no handler to go to and is dropped.
    if (section_) section_->Characters(text);
}
