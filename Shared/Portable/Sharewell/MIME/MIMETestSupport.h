#pragma once
// Recorders shared by the MIME tests: they turn the calls that receivers get
// into one transcript of texts, so that runs compare as a whole.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Sharewell/MIME/MessageMaker.h"
#include "Sharewell/MIME/MultipartReceiver.h"
#include "Sharewell/Pipeline/LineMaker.h"

// Events as texts; adjacent text pieces of one line are merged, so the
// transcript does not depend on how the input was cut.
struct EventLog {
    std::vector<std::string> events;

    void Add(std::string event) { events.push_back(std::move(event)); }
    void AddText(const std::string& prefix, ConstData text) {
        const std::string head = prefix + "T:";
        if (!events.empty() && events.back().rfind(head, 0) == 0) {
            events.back() += text.ToString();
        } else {
            events.push_back(head + text.ToString());
        }
    }
};

// Records line events under a prefix: "<p>B0", "<p>T:text", "<p>E5-7", "<p>End9".
class LineRecorder : public LineReceiver {
public:
    LineRecorder(EventLog& log, std::string prefix) : log_(log), prefix_(std::move(prefix)) {}

    void Begin(std::uint64_t offset) override { log_.Add(prefix_ + "B" + std::to_string(offset)); }
    void ReceiveText(ConstData text) override {
        if (text.empty()) log_.Add(prefix_ + "empty text");
        log_.AddText(prefix_, text);
    }
    void EndOfLine(std::uint64_t start, std::uint64_t end) override {
        log_.Add(prefix_ + "E" + std::to_string(start) + "-" + std::to_string(end));
    }
    void End(std::uint64_t offset) override { log_.Add(prefix_ + "End" + std::to_string(offset)); }

private:
    EventLog& log_;
    std::string prefix_;
};

// Records a message: "Message@0", "Field@0 subject", "Value:Hello" (the value
// as received between Begin and End), "EndOfField@16", "Body@18", the body's
// lines as "body "-prefixed line events, "EndMessage@30".
class MessageRecorder : public MessageReceiver {
public:
    explicit MessageRecorder(EventLog& log) : log_(log), value_(log), body_(log, "body ") {}

    void BeginMessage(std::uint64_t offset) override { log_.Add("Message@" + std::to_string(offset)); }
    DataReceiver& GetFieldReceiver(std::uint64_t offset, ConstData name) override {
        log_.Add("Field@" + std::to_string(offset) + " " + name.ToString());
        return value_;
    }
    void EndOfField(std::uint64_t offset) override { log_.Add("EndOfField@" + std::to_string(offset)); }
    LineReceiver& GetBodyReceiver(std::uint64_t offset) override {
        log_.Add("Body@" + std::to_string(offset));
        return body_;
    }
    void EndMessage(std::uint64_t offset) override { log_.Add("EndMessage@" + std::to_string(offset)); }

private:
    class ValueRecorder : public DataReceiver {
    public:
        explicit ValueRecorder(EventLog& log) : log_(log) {}
        void Begin() override {
            if (open_) log_.Add("value begun twice");
            open_ = true;
            value_.clear();
        }
        void Receive(ConstData data) override {
            if (!open_) log_.Add("value bytes outside Begin/End");
            value_ += data.ToString();
        }
        void End() override {
            if (!open_) log_.Add("value ended without Begin");
            open_ = false;
            log_.Add("Value:" + value_);
        }

    private:
        EventLog& log_;
        bool open_ = false;
        std::string value_;
    };

    EventLog& log_;
    ValueRecorder value_;
    LineRecorder body_;
};

// Records a multipart: "Multipart@0", "Part@9" with the part's lines as
// "part "-prefixed line events, "EndPart@20", "EndMultipart@40".
class MultipartRecorder : public MultipartReceiver {
public:
    explicit MultipartRecorder(EventLog& log) : log_(log), part_(log, "part ") {}

    void BeginMultipart(std::uint64_t offset) override { log_.Add("Multipart@" + std::to_string(offset)); }
    LineReceiver& GetPartReceiver(std::uint64_t offset) override {
        log_.Add("Part@" + std::to_string(offset));
        return part_;
    }
    void EndPart(std::uint64_t offset) override { log_.Add("EndPart@" + std::to_string(offset)); }
    void EndMultipart(std::uint64_t offset) override { log_.Add("EndMultipart@" + std::to_string(offset)); }

private:
    EventLog& log_;
    LineRecorder part_;
};

// Sends text through a LineMaker into a line receiver in pieces of the given
// size (0: one piece).
inline void SendLines(LineReceiver& receiver, const std::string& text, std::size_t pieceSize) {
    LineMaker lines(receiver);
    lines.Begin();
    if (pieceSize == 0) {
        lines.Receive(ConstData(text));
    } else {
        for (std::size_t at = 0; at < text.size(); at += pieceSize) {
            lines.Receive(ConstData(text.data() + at, std::min(pieceSize, text.size() - at)));
        }
    }
    lines.End();
}

inline const std::vector<std::size_t>& PieceSizes() {
    static const std::vector<std::size_t> sizes{1, 2, 3, 7, 0};
    return sizes;
}
