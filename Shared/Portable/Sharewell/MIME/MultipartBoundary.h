#pragma once
// Finding the boundary lines of a multipart body.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Sharewell/Base/DataInterfaces.h"

// Receiver of a multipart body's lines with its boundary lines found. Every
// operation does nothing by default.
class MultipartBoundaryReceiver {
public:
    virtual ~MultipartBoundaryReceiver();
    virtual void Begin(std::uint64_t offset);
    virtual void ReceiveText(ConstData text);
    virtual void EndOfLine(std::uint64_t startOffset, std::uint64_t endOffset);
    // A delimiter line: [start, end) runs from the line end before it (when
    // there is one) over the line and its own line end.
    virtual void Boundary(std::uint64_t startOffset, std::uint64_t endOffset);
    // The closing delimiter line, measured the same way.
    virtual void FinalBoundary(std::uint64_t startOffset, std::uint64_t endOffset);
    virtual void End(std::uint64_t offset);
};

// A LineReceiver that reports the lines equal to "--" + boundary as
// boundaries and those equal to "--" + boundary + "--" as final boundaries,
// and passes every other line on. The line end before a boundary line belongs
// to the boundary (RFC 2046), not to the text before it: each line end is
// held back until the next line is known not to be a boundary, so a part's
// last line reaches the receiver without its line end. A detached signature
// covers exactly those bytes. The comparison is exact: a boundary line with
// anything after it is text.
class MultipartBoundaryMaker : public LineReceiver {
public:
    MultipartBoundaryMaker() = default;
    MultipartBoundaryMaker(ConstData boundary, MultipartBoundaryReceiver& receiver) { Attach(boundary, receiver); }

    // Copies the boundary (without the leading "--").
    void Attach(ConstData boundary, MultipartBoundaryReceiver& receiver);
    void SetBoundary(ConstData boundary);
    void SetReceiver(MultipartBoundaryReceiver& receiver) { receiver_ = &receiver; }

    // Forgets any held line end or half-seen line, without events.
    void Reset(std::uint64_t offset);
    // Passes on what is held back (a line end, the start of a line that
    // might have been a boundary) as if the data ended here, without End. A
    // line in progress that equals a delimiter is reported as a boundary:
    // in a multipart, what follows it begins with a line end.
    void Flush();

    void Begin(std::uint64_t offset) override;
    void ReceiveText(ConstData text) override;
    void EndOfLine(std::uint64_t startOffset, std::uint64_t endOffset) override;
    void End(std::uint64_t offset) override;

private:
    void FlushHeldLineEnd();
    void GiveUpMatch();

    std::string closing_;  // "--" + boundary + "--"; the delimiter is its start
    std::size_t delimiterLength_ = 2;
    MultipartBoundaryReceiver* receiver_ = nullptr;
    std::uint64_t lineStart_ = 0;
    std::size_t matched_ = 0;  // bytes of this line, all equal to the start of closing_
    bool matching_ = true;     // this line may still be a boundary line
    bool lineEndHeld_ = false;
    std::uint64_t heldStart_ = 0;
    std::uint64_t heldEnd_ = 0;
};
