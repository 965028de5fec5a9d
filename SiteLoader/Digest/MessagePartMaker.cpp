/*
 * Keeps the state of a nested MIME walk while the splitters call back into the same walker for
 * each part. BeginMessage saves the enclosing type and EndMessage restores it, so the two must
 * pair up. In between, the headers settle the entity's type and GetBodyReceiver opens either a
 * container or a leaf.
 */
#include "SiteLoader/Digest/MessagePartMaker.h"

#include "Sharewell/Base/Exceptions.h"

MessageSplitterFactory::~MessageSplitterFactory() = default;

void MessagePartReceiver::Reset() {}

void MessagePartMaker::BeginMessage(std::uint64_t offset) {
    types_.push_back(current_);
    default_ = receiver_->GetDefaultPartType(current_);
    current_ = default_;
    contentType_.Reset(default_);
    receiver_->BeginMessage(offset);
}

DataReceiver& MessagePartMaker::GetFieldReceiver(std::uint64_t offset, ConstData name) {
    DataReceiver& theirs = receiver_->GetFieldReceiver(offset, name);
    if (name.size() != 12 || std::string_view(name.begin, 12) != "content-type") return theirs;
    tee_.Attach(contentType_, theirs);
    return tee_;
}

void MessagePartMaker::EndOfField(std::uint64_t offset) { receiver_->EndOfField(offset); }

LineReceiver& MessagePartMaker::GetBodyReceiver(std::uint64_t offset) {
    current_ = contentType_.HasContentType() ? contentType_.GetContentType() : default_;
    if (!receiver_->BeginContainer(offset, current_)) {
        isContainer_ = false;
        return receiver_->GetBodyReceiver(offset);
    }
    isContainer_ = true;
    MessageSplitterFactory& factory = receiver_->GetSplitterFactory(current_);
    // The splitter must take what it needs from contentType_ now: the first part's BeginMessage
    // resets it.
    LineReceiver& splitter = factory.MakeSplitter(*this, contentType_);
    containers_.push_back({&factory, &splitter});
    return splitter;
}

void MessagePartMaker::EndMessage(std::uint64_t offset) {
    if (isContainer_) {
        receiver_->EndContainer(offset, current_);
        const OpenContainer open = containers_.back();
        containers_.pop_back();
        open.factory->ReleaseSplitter(*open.splitter);
    } else {
        receiver_->EndMessage(offset);
        // Whatever encloses a leaf is a container, so the next EndMessage without a new body
        // closes one.
        isContainer_ = true;
    }
    current_ = types_.back();
    types_.pop_back();
}
