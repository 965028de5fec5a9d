#pragma once
// Recorders shared by the pipeline tests: they turn the calls a receiver gets
// into comparable transcripts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Sharewell/Base/DataInterfaces.h"

// Records line events as texts: "B0", "T:abc", "E3-5", "End9". Adjacent text
// pieces are merged, so transcripts compare equal however the input was cut.
class LineTranscript : public LineReceiver {
public:
    void Begin(std::uint64_t offset) override { events.push_back("B" + std::to_string(offset)); }
    void ReceiveText(ConstData text) override {
        if (text.empty()) events.push_back("empty text");
        if (!events.empty() && events.back().rfind("T:", 0) == 0) {
            events.back() += text.ToString();
        } else {
            events.push_back("T:" + text.ToString());
        }
    }
    void EndOfLine(std::uint64_t start, std::uint64_t end) override {
        events.push_back("E" + std::to_string(start) + "-" + std::to_string(end));
    }
    void End(std::uint64_t offset) override { events.push_back("End" + std::to_string(offset)); }

    std::vector<std::string> events;
};

// Records Begin, the received bytes and End of a data receiver.
class DataTranscript : public DataReceiver {
public:
    void Begin() override { ++begins; }
    void Receive(ConstData data) override { bytes += data.ToString(); }
    void End() override { ++ends; }

    int begins = 0;
    int ends = 0;
    std::string bytes;
};

// Sends data to a receiver in pieces of the given size (0: in one piece),
// with Begin and End around them.
inline void SendInPieces(DataReceiver& receiver, const std::string& data, std::size_t pieceSize) {
    receiver.Begin();
    if (pieceSize == 0) {
        receiver.Receive(ConstData(data));
    } else {
        for (std::size_t at = 0; at < data.size(); at += pieceSize) {
            const std::size_t size = std::min(pieceSize, data.size() - at);
            receiver.Receive(ConstData(data.data() + at, size));
        }
    }
    receiver.End();
}
