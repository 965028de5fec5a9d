/*
 * Supplies the do-nothing defaults of the data interfaces, so that implementers override only the
 * hooks they need.
 */
#include "Sharewell/Base/DataInterfaces.h"

DataReceiver::~DataReceiver() = default;
void DataReceiver::Begin() {}
void DataReceiver::End() {}

// End is skipped if Receive throws; an empty range still gets all three calls.
void SendDataToReceiver(DataReceiver& receiver, ConstData data) {
    receiver.Begin();
    receiver.Receive(data);
    receiver.End();
}

LineReceiver::~LineReceiver() = default;
void LineReceiver::Begin(std::uint64_t) {}
void LineReceiver::End(std::uint64_t) {}

DataReader::~DataReader() = default;

ClientWriter::~ClientWriter() = default;
void ClientWriter::Report(int, const char*) {}
void ClientWriter::CheckAbort() {}
void ClientWriter::PollInput() {}
