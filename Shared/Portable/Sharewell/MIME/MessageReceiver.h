#pragma once
// The receiving side of MIME reading: a parsed message arrives as events, and
// helpers that drive those events to write header fields.

#include <cstdint>
#include <vector>

#include "Sharewell/Base/DataInterfaces.h"

class DataFilter;

// Receiver of one parsed MIME entity. Per entity: BeginMessage; per header
// field GetFieldReceiver (the name in ASCII lower case), the value pushed into
// the receiver it returns (Begin, Receive..., End), then EndOfField; then
// GetBodyReceiver, whose receiver gets the body's lines (Begin, lines, End);
// then EndMessage. Offsets count bytes from the start of the reader's input.
// Every operation has a default: fields and body are dropped.
class MessageReceiver {
public:
    virtual ~MessageReceiver();
    virtual void BeginMessage(std::uint64_t offset);
    // The name range is valid during the call only.
    virtual DataReceiver& GetFieldReceiver(std::uint64_t offset, ConstData name);
    // Called after every header field; the offset is where the field's last
    // line end stops.
    virtual void EndOfField(std::uint64_t offset);
    // The offset is the first byte of the body.
    virtual LineReceiver& GetBodyReceiver(std::uint64_t offset);
    virtual void EndMessage(std::uint64_t offset);
};

// Writes one header field: gets the field receiver for the name, sends the
// value through it (Begin, Receive, End) and ends the field.
void FeedHeaderField(MessageReceiver& receiver, std::uint64_t fieldOffset, std::uint64_t endOffset, ConstData name,
                     ConstData value);
inline void FeedHeaderField(MessageReceiver& receiver, ConstData name, ConstData value) {
    FeedHeaderField(receiver, 0, 0, name, value);
}

// The same with the value passed through a filter (a URLEncoder, say) on its
// way: Begin, the filtered bytes in chunks as the filter makes them, End.
void WriteFilteredField(MessageReceiver& receiver, std::uint64_t fieldOffset, std::uint64_t endOffset, ConstData name,
                        ConstData value, DataFilter& filter);
inline void FeedHeaderField(MessageReceiver& receiver, std::uint64_t fieldOffset, std::uint64_t endOffset,
                            ConstData name, ConstData value, DataFilter& filter) {
    WriteFilteredField(receiver, fieldOffset, endOffset, name, value, filter);
}

// Gets the body receiver and begins and ends it at once.
void WriteEmptyBody(MessageReceiver& receiver, std::uint64_t offset);

// Begin, each range in order, End.
void SendRangesToReceiver(DataReceiver& receiver, const std::vector<ConstData>& ranges);
