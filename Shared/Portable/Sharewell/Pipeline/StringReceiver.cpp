#include "Sharewell/Pipeline/StringReceiver.h"

#include <utility>

void StringReceiver::Begin() { target_->clear(); }

void StringReceiver::Receive(ConstData data) { target_->append(data.begin, data.size()); }

void DataAppender::Receive(ConstData data) { receiver_->Receive(data); }

UStringBuilder::UStringBuilder(std::size_t initialCapacity) : initialCapacity_(initialCapacity) {
    text_.reserve(initialCapacity_);
}

void UStringBuilder::Receive(ConstData data) { text_.append(data.begin, data.size()); }

std::string UStringBuilder::TakeString() {
    std::string taken = std::move(text_);
    text_ = std::string();
    text_.reserve(initialCapacity_);
    return taken;
}

std::string MakeUStringFromText(ConstData text) { return text.ToString(); }

Stringy CopyUStringToStringy(ConstData text) { return Stringy(text); }
