#pragma once
// Writing MIME messages: MessageReceiver events turned back into lines.

#include <cstdint>

#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/MIME/MessageReceiver.h"
#include "Sharewell/Pipeline/LineMaker.h"

// Writes a header value's lines: text goes to the target unchanged, and each
// line end inside the value ends the target's line and starts the next with
// a tab, making it a continuation line. A line end at the end of the value
// writes nothing (the field's own end closes the line). Begin and End do
// nothing.
class HeaderLineWriter : public LineReceiver {
public:
    void SetTarget(LineReceiver& target) { target_ = &target; }

    void Begin(std::uint64_t offset) override;
    void ReceiveText(ConstData text) override;
    void EndOfLine(std::uint64_t startOffset, std::uint64_t endOffset) override;

private:
    LineReceiver* target_ = nullptr;
    unsigned pendingLineEnds_ = 0;
    std::uint64_t lastStart_ = 0;
    std::uint64_t lastEnd_ = 0;
};

// Passes a body's text and line ends to the target; Begin and End do
// nothing, so one target can hold several bodies and parts.
class MessageBodyWriter : public LineReceiver {
public:
    void SetTarget(LineReceiver& target) { target_ = &target; }

    void ReceiveText(ConstData text) override;
    void EndOfLine(std::uint64_t startOffset, std::uint64_t endOffset) override;

private:
    LineReceiver* target_ = nullptr;
};

// A MessageReceiver that writes the message it is told of as lines on a
// target LineReceiver (a LineFlattener with CR LF, typically): BeginMessage
// begins the target; each field is its name, ": " and its value (line breaks
// inside the value continue on lines that begin with a tab), then a line end;
// GetBodyReceiver writes the empty line that ends the header and returns the
// body writer; EndMessage ends the target. A MessageWriter can write into a
// part of a MultipartWriter, or into another message's body.
class MessageWriter : public MessageReceiver {
public:
    MessageWriter();
    explicit MessageWriter(LineReceiver& target);
    MessageWriter(const MessageWriter&) = delete;
    MessageWriter& operator=(const MessageWriter&) = delete;

    void Attach(LineReceiver& target);

    void BeginMessage(std::uint64_t offset) override;
    DataReceiver& GetFieldReceiver(std::uint64_t offset, ConstData name) override;
    void EndOfField(std::uint64_t offset) override;
    LineReceiver& GetBodyReceiver(std::uint64_t offset) override;
    void EndMessage(std::uint64_t offset) override;

private:
    LineReceiver* target_ = nullptr;
    HeaderLineWriter headerLines_;
    LineMaker valueLines_;  // splits a value into lines for headerLines_
    MessageBodyWriter body_;
};
