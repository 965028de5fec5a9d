#pragma once
// Receivers that collect bytes in memory.

#include <cstddef>
#include <string>

#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Base/Stringy.h"

// Collects into a caller's string: Begin empties it, Receive appends. The
// target can be changed between uses.
class StringReceiver : public DataReceiver {
public:
    StringReceiver() = default;
    explicit StringReceiver(std::string& target) : target_(&target) {}

    void SetTarget(std::string& target) { target_ = &target; }
    std::string& GetTarget() const { return *target_; }

    void Begin() override;
    void Receive(ConstData data) override;

private:
    std::string* target_ = nullptr;
};

// Passes Receive on and nothing else, so what it gets is appended to the
// downstream receiver's data without beginning or ending it.
class DataAppender : public DataReceiver {
public:
    DataAppender() = default;
    explicit DataAppender(DataReceiver& receiver) : receiver_(&receiver) {}

    void Attach(DataReceiver& receiver) { receiver_ = &receiver; }

    void Receive(ConstData data) override;

private:
    DataReceiver* receiver_ = nullptr;
};

// Accumulates UTF-8 text in a buffer of its own; TakeString hands the text
// over and leaves the builder empty. Begin and End leave the text alone, so
// several writers can add to one builder.
class UStringBuilder : public DataReceiver {
public:
    explicit UStringBuilder(std::size_t initialCapacity = 256);

    void Receive(ConstData data) override;

    const std::string& GetText() const { return text_; }
    std::string TakeString();

private:
    std::size_t initialCapacity_;
    std::string text_;
};

// An owned copy of a byte range as text; the empty range gives "".
std::string MakeUStringFromText(ConstData text);

// A copy of built UTF-8 text (a builder's GetText, say) as a Stringy; the
// builder keeps its text.
Stringy CopyUStringToStringy(ConstData text);
