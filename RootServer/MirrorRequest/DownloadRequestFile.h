#pragma once
// The download request file: what the inbox's "dl_<id>" files and the
// action folders' copies hold. Lines, in order:
//
//   "+" (mirror the listed files) or "-" (remove what is mirrored)
//   the action id in decimal (white space ignored; anything else reads as 0)
//   per download, in order: its URL line, then its hash line "sha1:" + the
//   file's SHA-1 in 40 hexadecimal digits, or "null", or nothing
//
// A hash line of any other form is refused: its text later names a file of
// the content-addressed cache, so it must never be able to name another.

#include <cstdint>
#include <string>
#include <vector>

#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Pipeline/IntegerMaker.h"

VNT_DECLARE_EXCEPTION(InvalidDownloadRequestFile, DebuggableException);

struct DownloadRequestItem {
    std::string url;
    // The whole line, "sha1:" included.
    std::string hashLine;
};

struct DownloadRequest {
    bool add = false;
    std::uint32_t actionID = 0;
    std::vector<DownloadRequestItem> items;
};

// Reads the lines into its target request; raises InvalidDownloadRequestFile
// on a format violation. The rule of the current line applies at every line
// end and once more at the end of the input, to the text after the last line
// end: an empty file, or a URL line followed by a line end and nothing else,
// is invalid; a URL line that ends the file without a line end is dropped.
class DownloadRequestFileMaker : public LineReceiver {
public:
    void SetTarget(DownloadRequest& request) { request_ = &request; }
    void Begin(std::uint64_t offset) override;
    void ReceiveText(ConstData text) override;
    void EndOfLine(std::uint64_t startOffset, std::uint64_t endOffset) override;
    void End(std::uint64_t offset) override;

private:
    enum class State { Operation, ActionID, URL, Hash };
    void ApplyRule(bool atEnd);

    DownloadRequest* request_ = nullptr;
    State state_ = State::Operation;
    bool endApplied_ = false;
    std::string line_;
    std::string pendingURL_;
    std::uint32_t actionID_ = 0;
    IntegerMaker number_;
};

// Reads a request file; file errors pass on.
DownloadRequest ReadDownloadRequestFile(const FileLocation& location);
