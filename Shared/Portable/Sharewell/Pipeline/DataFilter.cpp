#include "Sharewell/Pipeline/DataFilter.h"

#include <string>

DataFilter::~DataFilter() = default;

bool DataFilter::Finish(MutableData&) { return true; }

namespace {

constexpr std::size_t kChunkSize = 1024;

// Feeds the input through the filter, handing each filled chunk to `sink`.
template <typename Sink>
void RunFilter(DataFilter& filter, ConstData input, Sink&& sink) {
    char chunk[kChunkSize];
    while (!input.empty()) {
        MutableData output(chunk, sizeof chunk);
        filter.Filter(input, output);
        const std::size_t written = static_cast<std::size_t>(output.begin - chunk);
        if (written > 0) sink(ConstData(chunk, written));
    }
}

template <typename Sink>
void FinishFilter(DataFilter& filter, Sink&& sink) {
    char chunk[kChunkSize];
    bool done = false;
    while (!done) {
        MutableData output(chunk, sizeof chunk);
        done = filter.Finish(output);
        const std::size_t written = static_cast<std::size_t>(output.begin - chunk);
        if (written > 0) sink(ConstData(chunk, written));
    }
}

}  // namespace

void FilterDataMaker::Begin() { receiver_->Begin(); }

void FilterDataMaker::Receive(ConstData data) {
    RunFilter(*filter_, data, [this](ConstData piece) { receiver_->Receive(piece); });
}

void FilterDataMaker::End() {
    FinishFilter(*filter_, [this](ConstData piece) { receiver_->Receive(piece); });
    receiver_->End();
}

std::string FilterToString(DataFilter& filter, ConstData input) {
    std::string result;
    const auto append = [&result](ConstData piece) { result.append(piece.begin, piece.size()); };
    RunFilter(filter, input, append);
    FinishFilter(filter, append);
    return result;
}
