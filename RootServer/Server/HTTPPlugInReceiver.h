#pragma once
// Turns a reply written in the form of a CGI program's output (header lines,
// an empty line, the body) into an HTTP response on a plug-in request. The
// output is collected in a temporary file; End sends the status line, a Date
// line, a Content-Length for the body and then the collected output.

#include <cstdint>

#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/Files/TemporaryFiles.h"

class HTTPPlugInInterface;

class HTTPPlugInReceiver : public DataReceiver {
public:
    // The request must outlive the receiver. Creates the temporary file.
    explicit HTTPPlugInReceiver(HTTPPlugInInterface& request);
    ~HTTPPlugInReceiver() override;

    void Begin() override;
    // HTTPPlugInAbortException when the request's connection has gone.
    void Receive(ConstData data) override;
    void End() override;

    // Where the header block ends in the collected output (0: none found yet).
    std::uint64_t GetHeaderEnd() const { return headerEnd_; }

private:
    void WriteAll(ConstData data);

    HTTPPlugInInterface& request_;
    TemporaryFile temporary_;
    FileWritingPath file_;
    FileWriter writer_;
    bool lastLineEmpty_ = false;
    std::uint64_t headerEnd_ = 0;
    std::uint64_t received_ = 0;
};
