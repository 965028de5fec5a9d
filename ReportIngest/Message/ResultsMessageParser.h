#pragma once
// The Results Message parser: a character machine fed one byte at a time, so
// that a message is parsed while it streams out of a file or a decompressor.
//
// The format, in short (LF ends a line; CR is dropped wherever it occurs):
//   header lines "Name: value" (names compared ignoring ASCII case)
//   a line starting "===" ends the header
//   then per site: section lines "Name: value", an empty line, the body, and
//   a line starting "===" closing the section.
// Bodies: Patchel lines ("+12", "-13", "=14", "!15") for Patchel sites, row
// lines ("12: value", "12m:", "12e: error", "12u:", "12i: descriptor",
// "12f:") for action results and retrieved properties.

#include <cstdint>
#include <string>

#include "ReportIngest/Message/ResultsMessage.h"
#include "Sharewell/Base/ConstData.h"

class ResultsMessageParser {
public:
    // The states of the machine.
    enum State : std::uint8_t {
        HeaderName = 0,
        HeaderValue = 1,
        SectionStart = 2,
        SectionFieldName = 3,
        SectionFieldValue = 4,
        PatchelBody = 5,
        RowName = 6,
        RowValue = 7,
        IgnoredBody = 8,
        AfterSeparator = 9,
        AfterRowColon = 10,
    };

    // Fills the given message, which must outlive the parser.
    explicit ResultsMessageParser(ResultsMessage& message);
    virtual ~ResultsMessageParser();
    ResultsMessageParser(const ResultsMessageParser&) = delete;
    ResultsMessageParser& operator=(const ResultsMessageParser&) = delete;

    void Feed(char byte);
    // The same as feeding each byte in turn; runs of value bytes are
    // appended at once.
    void Feed(ConstData bytes);

    // True when the message may end here: a ComputerID was seen, a version
    // was seen, no section failed, and the input stopped right after a
    // separator line.
    bool IsComplete() const;

    State GetState() const { return state_; }
    std::uint32_t GetVersion() const { return version_; }
    bool HasError() const { return error_; }
    bool HasSeenComputerID() const { return computerIDSeen_; }
    // The lines fed whole so far (a line that failed is not counted), and
    // the line whose separator closed the first section that lacked its
    // name, version or kind (0: none).
    std::uint64_t GetLinesRead() const { return linesRead_; }
    std::uint64_t GetErrorLine() const { return errorLine_; }

private:
    // The buffer that the current state appends every byte but CR and LF
    // to, or none.
    std::string* ValueBuffer();
    // The buffer that the current state appends a line's other bytes to
    // while checking for a separator line, or none.
    std::string* LineBuffer();
    // Appends and tells whether the buffer now begins with "===".
    static bool AppendAndCheckSeparator(std::string& buffer, char byte);

    void HandleHeaderField();
    void HandleSectionField();
    void HandlePatchelLine();
    void HandleRowLine();
    void BeginSection();
    void EndSection();

    State state_ = HeaderName;
    std::uint32_t version_ = 0;
    SectionKind currentKind_ = SectionKind::Unknown;

    std::string lineName_;
    std::string lineValue_;
    std::string patchelLine_;
    std::string rowName_;
    std::string rowValue_;
    std::string ignoredLine_;

    bool computerIDSeen_ = false;
    bool userIDSeen_ = false;
    bool actionSiteEpochSeen_ = false;
    bool siteNameSeen_ = false;
    bool siteVersionSeen_ = false;
    bool evalCycleBeganSeen_ = false;
    bool evalCycleEndedSeen_ = false;
    bool siteURLSeen_ = false;
    bool error_ = false;
    std::uint64_t linesRead_ = 0;
    std::uint64_t errorLine_ = 0;

    ResultsMessage& message_;
    SiteSection* currentSection_ = nullptr;
    ResultRow* currentRow_ = nullptr;
};
