#pragma once
// Cutting a multipart body into its parts.

#include <cstdint>

#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/MIME/MultipartBoundary.h"
#include "Sharewell/MIME/MultipartReceiver.h"

// A LineReceiver for a multipart body that drives a MultipartReceiver: Begin
// begins the multipart, each delimiter line starts a part (the previous one
// ends where the delimiter's line end begins), the closing delimiter ends the
// last part, and End ends the multipart. The preamble and the epilogue are
// dropped. A body that ends without its closing delimiter ends its open part
// at the end of the data. Built unattached; Attach copies the boundary.
class MultipartMaker : public LineReceiver {
public:
    MultipartMaker();
    MultipartMaker(ConstData boundary, MultipartReceiver& receiver);
    MultipartMaker(const MultipartMaker&) = delete;
    MultipartMaker& operator=(const MultipartMaker&) = delete;

    void Attach(ConstData boundary, MultipartReceiver& receiver);

    void Begin(std::uint64_t offset) override;
    void ReceiveText(ConstData text) override;
    void EndOfLine(std::uint64_t startOffset, std::uint64_t endOffset) override;
    void End(std::uint64_t offset) override;

private:
    // Turns boundary events into part events.
    class Events : public MultipartBoundaryReceiver {
    public:
        MultipartReceiver* receiver = nullptr;

        void Begin(std::uint64_t offset) override;
        void ReceiveText(ConstData text) override;
        void EndOfLine(std::uint64_t startOffset, std::uint64_t endOffset) override;
        void Boundary(std::uint64_t startOffset, std::uint64_t endOffset) override;
        void FinalBoundary(std::uint64_t startOffset, std::uint64_t endOffset) override;
        void End(std::uint64_t offset) override;

    private:
        enum class Place { Preamble, Part, Epilogue };
        void EndPart(std::uint64_t offset);

        Place place_ = Place::Preamble;
        LineReceiver* part_ = nullptr;
    };

    Events events_;
    MultipartBoundaryMaker boundaries_;
};

// A LineReceiver for a multipart body that feeds each part, as one entity of
// its own (Begin, its lines, End), to one output LineReceiver, typically a
// MessageMaker. The boundary is copied when attached.
class MultipartSplitter : public LineReceiver {
public:
    MultipartSplitter();
    MultipartSplitter(LineReceiver& output, ConstData boundary);
    MultipartSplitter(const MultipartSplitter&) = delete;
    MultipartSplitter& operator=(const MultipartSplitter&) = delete;

    void Attach(LineReceiver& output, ConstData boundary);

    void Begin(std::uint64_t offset) override;
    void ReceiveText(ConstData text) override;
    void EndOfLine(std::uint64_t startOffset, std::uint64_t endOffset) override;
    void End(std::uint64_t offset) override;

private:
    class Parts : public MultipartReceiver {
    public:
        LineReceiver* output = nullptr;
        LineReceiver& GetPartReceiver(std::uint64_t offset) override;
    };

    Parts parts_;
    MultipartMaker maker_;
};
