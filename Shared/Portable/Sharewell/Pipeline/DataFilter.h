#pragma once
// DataFilter: a stateful byte transformer driven by the caller, and the
// receiver that runs one between a sender and a downstream receiver.

#include <cstddef>
#include <string>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/DataInterfaces.h"

// Consumes bytes from the front of `input` and writes bytes at the front of
// `output`, advancing both ranges' begin. State (a half-read escape, a
// partial group) carries over to the next call, so input may be cut anywhere.
// A filter stops when the input is used up or the output has no room for the
// next piece it would write; given an output of at least 16 bytes every call
// with input left makes progress.
class DataFilter {
public:
    virtual ~DataFilter();
    virtual void Filter(ConstData& input, MutableData& output) = 0;
    // Ends the data: writes what the filter still holds. Returns true when
    // all is written, false when the output filled first (call again with
    // more room). The default holds nothing.
    virtual bool Finish(MutableData& output);
};

// A DataReceiver that passes every received byte through a filter and sends
// the filter's output downstream in chunks. Begin passes through; End
// finishes the filter, sends the rest and then passes through.
class FilterDataMaker : public DataReceiver {
public:
    FilterDataMaker() = default;
    FilterDataMaker(DataFilter& filter, DataReceiver& receiver) : filter_(&filter), receiver_(&receiver) {}

    void Attach(DataFilter& filter, DataReceiver& receiver) {
        filter_ = &filter;
        receiver_ = &receiver;
    }

    void Begin() override;
    void Receive(ConstData data) override;
    void End() override;

private:
    DataFilter* filter_ = nullptr;
    DataReceiver* receiver_ = nullptr;
};

// Runs the whole input through a filter, finishes it and returns what it
// wrote.
std::string FilterToString(DataFilter& filter, ConstData input);
