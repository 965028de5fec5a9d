// Parsing speed of generated reports: plain messages, messages read out of a
// deflated bundle, and parsing followed by the acceptance checks.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ReportIngest/Acceptance/ReportAcceptance.h"
#include "ReportIngest/Message/ResultsMessage.h"
#include "ReportIngest/Testing/ReportGenerator.h"
#include "Sharewell/Compressed/ByteRangeReader.h"
#include "Sharewell/Compressed/CompressedFileReader.h"

namespace {

// Each report is a full refresh. The benchmarks call this before their timed loop, so generating
// the text is not measured.
std::vector<std::string> Messages(std::uint32_t computers) {
    ReportGeneratorOptions options;
    options.ComputerCount = computers;
    ReportGenerator generator(options);
    return generator.MakeRound(true);
}

std::int64_t TotalBytes(const std::vector<std::string>& messages) {
    std::int64_t bytes = 0;
    for (const std::string& m : messages) bytes += static_cast<std::int64_t>(m.size());
    return bytes;
}

void ParsePlainMessages(benchmark::State& state) {
    const std::vector<std::string> messages = Messages(100);
    for (auto _ : state) {
        for (const std::string& text : messages) benchmark::DoNotOptimize(ParseResultsMessageText(text));
    }
    // Totals over the run: iterations times the messages of one pass, here 100 for each iteration.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(messages.size()));
    state.SetBytesProcessed(state.iterations() * TotalBytes(messages));
}
BENCHMARK(ParsePlainMessages);

// Reads one record's body from the bundle reader, as the buffer reader hands
// a record to the parser.
class RecordReader : public DataReader {
public:
    // The bundle must stand at the first byte of the record's body, and it has to outlive this
    // reader, which keeps only a reference.
    RecordReader(CompressedFileReader& bundle, std::uint64_t length) : bundle_(bundle), left_(length) {}
    bool HasMore() override { return left_ > 0; }
    // The caller must ask for no more than is left, since left_ is unsigned and is lowered without
    // a check.
    void ReadExactly(MutableData target) override {
        bundle_.ReadExactly(target);
        left_ -= target.size();
    }
    std::size_t ReadSome(MutableData target) override {
        // Cuts the request down to the record, so that the next record's head is not swallowed:
        // with 10 bytes left and room for 4096, it reads 10 and returns 10.
        if (target.size() > left_) target.end = target.begin + left_;
        bundle_.ReadExactly(target);
        left_ -= target.size();
        return target.size();
    }

private:
    CompressedFileReader& bundle_;
    std::uint64_t left_;
};

void ParseDeflatedBundle(benchmark::State& state) {
    const std::vector<std::string> messages = Messages(100);
    const std::string bundle = MakeReportBundle(messages);
    for (auto _ : state) {
        // Source and reader are used up by reading, so every pass builds new ones. Inflating is
        // therefore part of the measured time.
        ByteRangeReader source{ConstData(bundle)};
        CompressedFileReader reader(source);
        while (reader.HasMore()) {
            char head[15];
            reader.ReadExactly(MutableData(head, sizeof(head)));
            std::uint64_t length = 0;
            // Bytes 7 to 14 hold the length, highest byte first: 1 and 2 at the end give 258. The
            // cast keeps bytes above 127 from being sign-extended.
            for (int i = 7; i < 15; ++i) length = (length << 8) | static_cast<unsigned char>(head[i]);
            RecordReader record(reader, length);
            // The message has to consume the whole body, as the next turn reads the following head
            // from where this one stopped.
            benchmark::DoNotOptimize(ResultsMessage(record));
        }
        reader.VerifyEnd();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(messages.size()));
    // Counts the uncompressed text, as the plain benchmark does, so the two rates can be compared.
    state.SetBytesProcessed(state.iterations() * TotalBytes(messages));
}
BENCHMARK(ParseDeflatedBundle);

class CountingQueue : public ResendRequestSink {
public:
    void Push(ResendReportRequest) override { ++count; }
    std::size_t Size() override { return count; }
    std::size_t count = 0;
};

void ParseAndAccept(benchmark::State& state) {
    ReportGeneratorOptions options;
    options.ComputerCount = 1000;
    options.PatchelsPerSite = 5;
    options.PropertiesPerComputer = 2;
    options.StatisticsPerComputer = 0;
    ReportGenerator generator(options);
    const std::vector<std::string> messages = generator.MakeRound(true);
    for (auto _ : state) {
        // The same messages come round in every pass. With a new map, each pass meets every
        // computer for the first time.
        ReportNumberMap numbers;
        CountingQueue queue;
        ReportAcceptor acceptor(numbers, "", "http://root", queue, false);
        for (const std::string& text : messages) {
            ResultsMessage m = ParseResultsMessageText(text);
            benchmark::DoNotOptimize(acceptor.AcceptReport(m));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(messages.size()));
}
BENCHMARK(ParseAndAccept);

}  // namespace
