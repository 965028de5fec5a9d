#pragma once
// The push and pull interfaces of the data pipeline, placed low so that the
// file code can use them. Concrete receivers, filters and makers live with the
// data pipeline.

#include <cstddef>
#include <cstdint>

#include "Sharewell/Base/ConstData.h"

// Push interface: Begin, any number of Receive calls, then End.
class DataReceiver {
public:
    virtual ~DataReceiver();
    virtual void Begin();
    virtual void Receive(ConstData data) = 0;
    virtual void End();

    // Receives the range and returns this receiver, so that writes chain:
    // receiver.ReceiveAndReturn("a").ReceiveAndReturn("b").
    DataReceiver& ReceiveAndReturn(ConstData data) {
        Receive(data);
        return *this;
    }
};

// Runs Begin, one Receive and End.
void SendDataToReceiver(DataReceiver& receiver, ConstData data);

// Receiver of line-split text; offsets count bytes from the start of the input.
class LineReceiver {
public:
    virtual ~LineReceiver();
    virtual void Begin(std::uint64_t offset);
    virtual void ReceiveText(ConstData text) = 0;
    virtual void EndOfLine(std::uint64_t startOffset, std::uint64_t endOffset) = 0;
    virtual void End(std::uint64_t offset);
};

// Pull interface over a byte source.
class DataReader {
public:
    virtual ~DataReader();
    virtual bool AtEnd() { return !HasMore(); }
    virtual bool HasMore() = 0;
    // Fills the whole range or raises the source's end-of-data error.
    virtual void ReadExactly(MutableData target) = 0;
    // Reads what is available, at most the range's size; 0 only at the end.
    virtual std::size_t ReadSome(MutableData target) = 0;
};

// How a plug-in answers a request and reads its body.
class ClientWriter {
public:
    virtual ~ClientWriter();
    // True when all bytes went out; false when the client went away.
    virtual bool Write(const void* data, std::size_t length) = 0;
    // Reads request-body bytes; false when the body cannot be read.
    virtual bool Read(void* buffer, std::size_t length, std::size_t& bytesRead) = 0;
    // Receives the outcome of a reply (status and text).
    virtual void Report(int status, const char* text);
    virtual void CheckAbort();
    virtual void PollInput();
};
