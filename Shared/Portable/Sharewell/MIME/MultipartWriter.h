#pragma once
// Writing multipart bodies: MultipartReceiver events turned back into lines.

#include <cstdint>
#include <string>

#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/MIME/MultipartBoundary.h"
#include "Sharewell/MIME/MultipartReceiver.h"

// The characters a made boundary draws from.
inline constexpr char kMultipartBoundaryRandomCharacters[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ'()+_,./:=?";
inline constexpr std::size_t kMultipartBoundaryRandomLength = 5;
inline constexpr std::size_t kMaximumMultipartBoundaryLength = 70;

// The prefix, and when addRandom is set a blank (only after a non-empty
// prefix) and five characters drawn at random from
// kMultipartBoundaryRandomCharacters. The result is checked with
// CheckMultipartBoundary.
std::string MakeMultipartBoundary(ConstData prefix, bool addRandom);

// The boundary lines of a multipart body on a target LineReceiver. Begin,
// text and line ends go to the target; a boundary writes a line end, "--",
// the boundary and a line end; the final boundary writes "--" after it the
// same way; End ends the target.
class MultipartBoundaryWriter : public MultipartBoundaryReceiver {
public:
    void Attach(LineReceiver& target, ConstData boundary);

    void Begin(std::uint64_t offset) override;
    void ReceiveText(ConstData text) override;
    void EndOfLine(std::uint64_t startOffset, std::uint64_t endOffset) override;
    void Boundary(std::uint64_t startOffset, std::uint64_t endOffset) override;
    void FinalBoundary(std::uint64_t startOffset, std::uint64_t endOffset) override;
    void End(std::uint64_t offset) override;

private:
    void WriteDelimiterLine(std::uint64_t startOffset, std::uint64_t endOffset, bool final);

    LineReceiver* target_ = nullptr;
    std::string delimiter_;  // "--" + boundary
};

// Guards a part's content on its way to the boundary writer: text with a raw
// CR or LF raises LineContainsLineBreak; other text and line ends are
// forwarded. A boundary line inside the part first gives the writer's
// boundary a new random part (when a boundary is attached), so the producer
// can write the message again, and then raises PartContainsPartBoundary.
// Begin and End are not forwarded: a part's end is the writer's business.
class MultipartPartValidator : public MultipartBoundaryReceiver {
public:
    // The boundary text to replace may be null.
    void Attach(MultipartBoundaryReceiver& output, std::string* boundary, ConstData prefix);

    void ReceiveText(ConstData text) override;
    void EndOfLine(std::uint64_t startOffset, std::uint64_t endOffset) override;
    void Boundary(std::uint64_t startOffset, std::uint64_t endOffset) override;
    void FinalBoundary(std::uint64_t startOffset, std::uint64_t endOffset) override;

private:
    [[noreturn]] void RefuseBoundary();

    MultipartBoundaryReceiver* output_ = nullptr;
    std::string* boundary_ = nullptr;
    std::string prefix_;
};

// A MultipartReceiver that writes a multipart body on a target LineReceiver,
// usually the body receiver of a MessageWriter. Construction makes a random
// boundary (MakeMultipartBoundary with the prefix), which the producer
// writes into the Content-Type field. Each part begins with a line end,
// "--" and the boundary on a line of its own; the part receiver checks the
// part's lines (MultipartPartValidator) and passes them on; the end writes
// a line end, "--", the boundary, "--" and a line end, then ends the
// target. Begin and End of a part receiver do not reach the target, so a
// MessageWriter can write each part.
class MultipartWriter : public MultipartReceiver {
public:
    explicit MultipartWriter(ConstData prefix = ConstData());
    MultipartWriter(const MultipartWriter&) = delete;
    MultipartWriter& operator=(const MultipartWriter&) = delete;

    const std::string& GetBoundary() const { return boundary_; }
    // Uses a given boundary (checked) instead of the made one; before Attach.
    void SetBoundary(ConstData boundary);

    // Points the boundary writer at the target with the current boundary.
    void Attach(LineReceiver& target);

    void BeginMultipart(std::uint64_t offset) override;
    LineReceiver& GetPartReceiver(std::uint64_t offset) override;
    void EndPart(std::uint64_t offset) override;
    void EndMultipart(std::uint64_t offset) override;

private:
    std::string prefix_;
    std::string boundary_;
    MultipartBoundaryWriter boundaryWriter_;
    MultipartPartValidator validator_;
    MultipartBoundaryMaker partLines_;
};
