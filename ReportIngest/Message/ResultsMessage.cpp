/*
 * Reads a report from any DataReader in chunks and feeds them to a parser that fills the message.
 * Parse then asks the parser whether the report was complete and raises an error saying where and
 * why if not. The constructor from a reader and ParseResultsMessageText both go through Parse, the
 * latter with an in-memory reader.
 */
#include "ReportIngest/Message/ResultsMessage.h"

#include <cstddef>
#include <utility>

#include "ReportIngest/Message/ResultsMessageErrors.h"
#include "ReportIngest/Message/ResultsMessageParser.h"
#include "Sharewell/Time/Clock.h"

namespace {

// The parser reads its input through a buffer of this size.
constexpr std::size_t kReadBufferSize = 2048;

// A reader over bytes in memory.
class TextReader : public DataReader {
public:
    // Keeps a view, not a copy, so the bytes must outlive the reader.
    explicit TextReader(ConstData text) : rest_(text) {}
    bool HasMore() override { return !rest_.empty(); }
    void ReadExactly(MutableData target) override {
        // Checked before reading, so a request that is too long consumes nothing.
        if (target.size() > rest_.size()) throw ResultsMessageParseError();
        ReadSome(target);
    }
    std::size_t ReadSome(MutableData target) override {
        const std::size_t count = target.size() < rest_.size() ? target.size() : rest_.size();
        for (std::size_t i = 0; i < count; ++i) target.begin[i] = rest_.begin[i];
        rest_.begin += count;
        return count;
    }

private:
    ConstData rest_;
};

}  // namespace

void ResultRow::AddValue(std::string value) {
    // The first value never gets here. A failure row's second value sets IsPlural, so further
    // values pass straight through.
    if (!IsPlural && !Values.empty()) {
        if (!IsFailure) throw UndeclaredPluralRowError();
        IsPlural = true;
    }
    Values.push_back(std::move(value));
}

ResultsMessage::ResultsMessage() : Date(GetCurrentInstant()) {}

ResultsMessage::ResultsMessage(DataReader& reader) : ResultsMessage() { Parse(reader); }

void ResultsMessage::Parse(DataReader& reader) {
    Sections.clear();
    ResultsMessageParser parser(*this);
    char buffer[kReadBufferSize];
    while (reader.HasMore()) {
        const std::size_t count = reader.ReadSome(MutableData(buffer, sizeof(buffer)));
        // Ends the loop if a reader reports more but delivers nothing.
        if (count == 0) break;
        try {
            parser.Feed(ConstData(buffer, count));
        } catch (const ResultsMessageParseError&) {
            // Where it stopped and why, for the bad-documents log line.
            throw ResultsMessageParseError("line " + std::to_string(parser.GetLinesRead() + 1) +
                                           ": the line cannot be read there");
        }
    }
    // Input that ran out without an exception can still be incomplete; the first reason that
    // applies is reported.
    if (!parser.IsComplete()) {
        const std::string where =
            parser.HasError() ? "line " + std::to_string(parser.GetErrorLine()) +
                                    ": the section it closes lacks its name, version or kind"
            : parser.GetVersion() == 0 ? std::string("it names no version")
            : !parser.HasSeenComputerID()
                ? std::string("it names no computer")
                : "after line " + std::to_string(parser.GetLinesRead()) + ": it ends before its final separator line";
        throw ResultsMessageParseError(where);
    }
    // Set only once the report is known to be complete.
    Version = parser.GetVersion();
}

ResultsMessage ParseResultsMessageText(ConstData text) {
    TextReader reader(text);
    return ResultsMessage(reader);
}
