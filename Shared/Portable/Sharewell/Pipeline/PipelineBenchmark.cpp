// Throughput of the checksum and the line splitter over 1 MiB of text.

#include <benchmark/benchmark.h>

#include <string>

#include "Sharewell/Pipeline/ChecksumReceiver.h"
#include "Sharewell/Pipeline/LineMaker.h"
#include "Sharewell/Pipeline/NullReceivers.h"

namespace {

std::string SampleText() {
    std::string text;
    for (int line = 0; text.size() < (1u << 20); ++line) {
        text += "Line " + std::to_string(line) + " of a report, with some words in it to make it longer";
        text += (line % 3 == 0) ? "\n" : "\r\n";
    }
    return text;
}

void BM_ChecksumReceiver(benchmark::State& state) {
    const std::string text = SampleText();
    for (auto _ : state) {
        ChecksumReceiver receiver;
        receiver.Receive(text);
        benchmark::DoNotOptimize(receiver.GetChecksum());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ChecksumReceiver);

void BM_LineMaker(benchmark::State& state) {
    const std::string text = SampleText();
    const auto chunk = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        LineMaker maker(GetNullLineReceiver());
        maker.Begin();
        for (std::size_t at = 0; at < text.size(); at += chunk) {
            maker.Receive(ConstData(text.data() + at, std::min(chunk, text.size() - at)));
        }
        maker.End();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_LineMaker)->Arg(4096)->Arg(1 << 20);

}  // namespace
