/*
 * Composes site propagation requests as text and takes the answers apart again. One function makes
 * the header lines for both kinds of document; the small request keeps LF line ends, while the
 * site package passes through a converter that writes CR LF. The package is built beside its
 * target and moved over it once complete. Nothing here opens a connection: the caller posts, then
 * has its result code turned into an exception and its reply file split.
 */
#include "AdminTool/PropagationClient/PropagationRequests.h"

#include <algorithm>

#include "AdminTool/PropagationClient/PropagationRequestsInternal.h"
#include "AdminTool/Utilities/Base64Lines.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Pipeline/LineMaker.h"
#include "Sharewell/Time/TimeText.h"

namespace {

// Each delimiter line starts with "--", and the hyphen is not in the standard base64 alphabet, so
// a line of encoded file data cannot pass for a delimiter.
constexpr char kBoundary[] = "===";

// Turns LF line ends into CR LF on their way to the file.
class CRLFFileWriter : public DataReceiver {
public:
    explicit CRLFFileWriter(FileWriter& writer) : flattener_(ConstData("\r\n"), sink_), sink_(writer) {
        // Text runs from lines_ through flattener_ to sink_ and so to the file. It is started in
        // the body because only here are all three members constructed; flattener_ is initialised
        // before the sink_ it refers to.
        lines_.Attach(flattener_);
        lines_.Begin();
    }
    void Receive(ConstData data) override { lines_.Receive(data); }
    void Finish() { lines_.End(); }

private:
    class Sink : public DataReceiver {
    public:
        explicit Sink(FileWriter& writer) : writer_(writer) {}
        void Receive(ConstData data) override { writer_.Write(data); }

    private:
        FileWriter& writer_;
    };

    LineFlattener flattener_;
    Sink sink_;
    LineMaker lines_;
};

}  // namespace

std::string MakeRequestHeaderLines(const PropagationRequestHeader& header) {
    std::string text = "X-PatchelSitePropagationRequest: " + header.request + "\n";
    if (header.request != "GetTokenAndLock") text += "X-PatchelSitePropagationToken: " + header.token + "\n";
    text += std::string("X-PatchelSitePropagationProtocolVersion: ") + (header.compressed ? "1.2" : "1.0") + "\n";
    text += "X-PatchelSitePropagationSitename: " + header.siteName + "\n";
    if (header.request == "CreateDiff" || header.request == "CommitToPatchelServer") {
        text += "X-PatchelSitePropagationMinSiteVersion: " + std::to_string(header.minimumSiteVersion) + "\n";
    }
    if (header.operatorSiteNumber != 0) {
        text += "X-ActionSitePropagationOpsiteNumber: " + std::to_string(header.operatorSiteNumber) + "\n";
    }
    if (!header.customSiteTag.empty()) text += "X-ActionSitePropagationCustomSiteTag: " + header.customSiteTag + "\n";
    return text;
}

// The header lines already end with LF, so the first LF added here makes the empty line that
// closes the header and the second one is the body.
std::string MakeRequestDocument(const PropagationRequestHeader& header) {
    return "MIME-Version: 1.0\nContent-type: text/plain\n" + MakeRequestHeaderLines(header) + "\n\n";
}

void WriteSitePackage(const FileLocation& output, const PropagationRequestHeader& header,
                      const std::vector<FileLocation>& files, const FileVersionMap& versions, const ZonedTime& epoch) {
    // Everything goes to a neighbouring file first, so an exception while a part is read or
    // encoded leaves an earlier package at the output path as it was.
    const FileLocation partial(output.str() + ".partial");
    {
        FileWriter writer(partial);
        CRLFFileWriter out(writer);
        const std::string head = std::string("MIME-Version: 1.0\nContent-Type: multipart/related; boundary=\"") +
                                 kBoundary + "\"\n" + MakeRequestHeaderLines(header) + "\n";
        out.Receive(ConstData(head));
        for (const FileLocation& file : files) {
            const std::string name = file.GetLeafName();
            const auto found = versions.find(name);
            // The lookup uses the leaf name alone, so files of the same name from different
            // directories would share a record. Both branches give offset 0: the epoch goes
            // through Instant to shed its own zone.
            const ZonedTime time = found != versions.end() ? ZonedTime::FromInstant(found->second.time, 0)
                                                           : ZonedTime::FromInstant(Instant::FromZonedTime(epoch), 0);
            const std::string partHead = std::string("--") + kBoundary +
                                         "\nContent-Type: application/octet-stream\n"
                                         "Content-Transfer-Encoding: base64\n"
                                         "Modification-Time: " +
                                         FormatZonedTime(time) + "\nContent-Disposition: attachment; filename=\"" +
                                         name + "\"\n\n";
            out.Receive(ConstData(partHead));
            SendFileAsBase64Lines(out, file);
            out.Receive(ConstData("\n"));
        }
        out.Receive(ConstData(std::string("--") + kBoundary + "--\n"));
        // The order matters: the line converter is ended while the writer can still take data,
        // then the writer is flushed and closed. The block ends before the move, so the writer no
        // longer exists when its file is renamed.
        out.Finish();
        writer.Flush();
        writer.Close();
    }
    MoveFileReplacing(partial, output);
}

std::vector<FileLocation> ListSiteFiles(const FileLocation& directory) {
    std::vector<FileLocation> files;
    for (DirectoryIterator entry(directory, "*"); entry.IsValid(); entry.Next()) {
        if (entry->IsRegularFile()) files.push_back(entry->GetLocation());
    }
    std::sort(files.begin(), files.end(),
              [](const FileLocation& a, const FileLocation& b) { return a.GetLeafName() < b.GetLeafName(); });
    return files;
}

// CRs go from the whole text before the split, not just from the first line. "OK\r\nA\r\nB" gives
// the status "OK" and the rest "A\nB"; a text without LF is all status, and an empty one gives two
// empty strings.
PropagationReply ParsePropagationReply(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    PropagationReply reply;
    const std::size_t end = text.find('\n');
    if (end == std::string::npos) {
        reply.status = std::move(text);
    } else {
        reply.status = text.substr(0, end);
        reply.rest = text.substr(end + 1);
    }
    return reply;
}

PropagationReply ReadPropagationReply(const FileLocation& file) {
    return ParsePropagationReply(ReadFileToString(file));
}

void ThrowPostError(int code) {
    // Returns normally for 0 alone. The default also takes unlisted positive codes, and a stop by
    // the user gets an exception type of its own instead of an error text.
    switch (code) {
        case 0: return;
        case -1: throw ExceptionPL("Error starting socket during POST operation.");
        case -2: throw ExceptionPL("Protocol error during POST operation.");
        case -3: throw ExceptionPL("Memory error during POST operation.");
        case -4: throw ExceptionPL("File not found during POST operation.");
        case -5: throw ExceptionPL("Sharing violation during POST opeartion.");
        case -6: throw ExceptionPL("Bad server name encountered during POST operation.");
        case -7: throw ExceptionPL("Unable to create socket during POST operation.");
        case -8: throw ExceptionPL("Unable to connect to socket during POST operation.");
        case -9: throw ExceptionPL("Unable to send to socket during POST operation.");
        case -10: throw ExceptionPL("Unable to receive from socket during POST operation.");
        case -11: throw ExceptionPL("SSL error during Post operation. (#1)");
        case -12: throw ExceptionPL("SSL error during Post operation. (#2)");
        case -13: throw ExceptionPL("SSL error during Post operation. (#3)");
        case -100: throw UserCancelled();
        default: throw ExceptionPL("Unkown error encountered during POST operation.");
    }
}
