/*
 * Gives every receiver event a default that drops its data, and writes fields or an empty body
 * straight into a receiver. The field helpers share one order: get the field receiver, send the
 * whole value from Begin to End, then call EndOfField. None of them calls BeginMessage or
 * EndMessage, which stay with the caller.
 */
#include "Sharewell/MIME/MessageReceiver.h"

#include "Sharewell/MIME/MessageReceiverInternal.h"
#include "Sharewell/Pipeline/DataFilter.h"
#include "Sharewell/Pipeline/NullReceivers.h"

MessageReceiver::~MessageReceiver() = default;

void MessageReceiver::BeginMessage(std::uint64_t) {}

// Returns a real receiver that discards, so callers can push a value without testing for one.
DataReceiver& MessageReceiver::GetFieldReceiver(std::uint64_t, ConstData) { return GetNullDataReceiver(); }

void MessageReceiver::EndOfField(std::uint64_t) {}

LineReceiver& MessageReceiver::GetBodyReceiver(std::uint64_t) { return GetNullLineReceiver(); }

void MessageReceiver::EndMessage(std::uint64_t) {}

void FeedHeaderField(MessageReceiver& receiver, std::uint64_t fieldOffset, std::uint64_t endOffset, ConstData name,
                     ConstData value) {
    SendDataToReceiver(receiver.GetFieldReceiver(fieldOffset, name), value);
    receiver.EndOfField(endOffset);
}

void FeedHeaderFieldPieces(MessageReceiver& receiver, std::uint64_t fieldOffset, std::uint64_t endOffset,
                           ConstData name, const std::vector<ConstData>& pieces) {
    SendRangesToReceiver(receiver.GetFieldReceiver(fieldOffset, name), pieces);
    receiver.EndOfField(endOffset);
}

void WriteFilteredField(MessageReceiver& receiver, std::uint64_t fieldOffset, std::uint64_t endOffset, ConstData name,
                        ConstData value, DataFilter& filter) {
    // The maker stands in front of the field receiver, which therefore sees filtered bytes only.
    FilterDataMaker maker(filter, receiver.GetFieldReceiver(fieldOffset, name));
    SendDataToReceiver(maker, value);
    receiver.EndOfField(endOffset);
}

void WriteEmptyBody(MessageReceiver& receiver, std::uint64_t offset) {
    LineReceiver& body = receiver.GetBodyReceiver(offset);
    body.Begin(offset);
    body.End(offset);
}

void SendRangesToReceiver(DataReceiver& receiver, const std::vector<ConstData>& ranges) {
    receiver.Begin();
    for (const ConstData& range : ranges) {
        // Empty ranges are skipped; a list without any bytes still gives Begin and End, an empty
        // value.
        if (!range.empty()) receiver.Receive(range);
    }
    receiver.End();
}
