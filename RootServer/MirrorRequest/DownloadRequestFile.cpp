#include "RootServer/MirrorRequest/DownloadRequestFile.h"

#include "RootServer/DownloadTransfer/DownloadHash.h"
#include "Sharewell/Pipeline/ReadFileLines.h"

namespace {

bool IsAcceptedHashLine(const std::string& line) {
    if (line.size() <= 4 || line.compare(0, 5, "sha1:") != 0) return false;
    const std::string value = line.substr(5);
    return value.empty() || value == "null" || IsWellFormedHashValue("sha1", value);
}

}  // namespace

void DownloadRequestFileMaker::Begin(std::uint64_t) {
    state_ = State::Operation;
    endApplied_ = false;
    line_.clear();
    pendingURL_.clear();
    actionID_ = 0;
    number_.SetTarget(actionID_);
    number_.Begin();
}

void DownloadRequestFileMaker::ReceiveText(ConstData text) {
    if (state_ == State::ActionID)
        number_.Receive(text);
    else
        line_.append(text.begin, text.size());
}

void DownloadRequestFileMaker::EndOfLine(std::uint64_t startOffset, std::uint64_t endOffset) {
    // An empty line end closes a last line that had none: the end of the input.
    if (startOffset == endOffset) {
        endApplied_ = true;
        ApplyRule(true);
    } else {
        ApplyRule(false);
    }
}

void DownloadRequestFileMaker::End(std::uint64_t) {
    if (!endApplied_) ApplyRule(true);
}

void DownloadRequestFileMaker::ApplyRule(bool atEnd) {
    switch (state_) {
        case State::Operation:
            if (line_ == "+")
                request_->add = true;
            else if (line_ == "-")
                request_->add = false;
            else
                throw InvalidDownloadRequestFile();
            state_ = State::ActionID;
            actionID_ = 0;
            number_.Begin();
            break;
        case State::ActionID:
            number_.End();
            request_->actionID = actionID_;
            state_ = State::URL;
            break;
        case State::URL:
            if (atEnd) break;  // a last URL line without its hash line is dropped
            if (line_.size() > 4 && line_.compare(0, 5, "sha1:") == 0) throw InvalidDownloadRequestFile();
            pendingURL_ = line_;
            state_ = State::Hash;
            break;
        case State::Hash:
            if (!IsAcceptedHashLine(line_)) throw InvalidDownloadRequestFile();
            request_->items.push_back(DownloadRequestItem{pendingURL_, line_});
            pendingURL_.clear();
            state_ = State::URL;
            break;
    }
    line_.clear();
}

DownloadRequest ReadDownloadRequestFile(const FileLocation& location) {
    DownloadRequest request;
    DownloadRequestFileMaker maker;
    maker.SetTarget(request);
    ReadFileLines(location, maker);
    return request;
}
