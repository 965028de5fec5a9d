#pragma once
// Splitting bytes into lines and joining lines back into bytes.

#include <cstdint>
#include <string>

#include "Sharewell/Base/DataInterfaces.h"

// A DataReceiver that splits its bytes into lines at CR, LF or CR LF for a
// LineReceiver. Offsets count bytes from the start of the input (Begin passes
// 0). EndOfLine gets the byte range of the line end itself: [start, end) is
// the CR, the LF or the CR LF. A CR LF split between two Receive calls is one
// line end. At End, a last line without a line end is ended by EndOfLine with
// an empty range at the end of the data, then End gets the total length. No
// ReceiveText call carries an empty range, so the calls differ with the
// chunking of the input only in how a line's text is cut.
class LineMaker : public DataReceiver {
public:
    LineMaker() = default;
    explicit LineMaker(LineReceiver& receiver) : receiver_(&receiver) {}

    void Attach(LineReceiver& receiver) { receiver_ = &receiver; }

    void Begin() override;
    void Receive(ConstData data) override;
    void End() override;

private:
    void EndLine(std::uint64_t start, std::uint64_t end);

    LineReceiver* receiver_ = nullptr;
    std::uint64_t offset_ = 0;  // bytes received before the current chunk
    bool crPending_ = false;    // the last byte received was a CR
    bool lineHasText_ = false;  // text arrived since the last line end
};

// A LineReceiver that turns lines back into bytes for a DataReceiver: each
// line's text followed by the separator. Begin and End pass through; End adds
// nothing, so a writer that never ends its last line gets no separator after
// it.
class LineFlattener : public LineReceiver {
public:
    LineFlattener() = default;
    LineFlattener(ConstData separator, DataReceiver& receiver) { Attach(separator, receiver); }

    void Attach(ConstData separator, DataReceiver& receiver);

    void Begin(std::uint64_t offset) override;
    void ReceiveText(ConstData text) override;
    void EndOfLine(std::uint64_t startOffset, std::uint64_t endOffset) override;
    void End(std::uint64_t offset) override;

private:
    std::string separator_;
    DataReceiver* receiver_ = nullptr;
};
