#pragma once
// The splitter factories of digest files: multipart bodies (multipart/digest
// and multipart/related) cut at their boundary into part messages, and a
// body that is itself one message (message/rfc822).

#include <memory>
#include <vector>

#include "Sharewell/MIME/MessageMaker.h"
#include "Sharewell/MIME/MultipartMaker.h"
#include "SiteLoader/Digest/MessagePartMaker.h"

class DigestSplitterFactory : public MessageSplitterFactory {
public:
    // A MultipartSplitter on the container's boundary over a MessageMaker.
    LineReceiver& MakeSplitter(MessageReceiver& receiver, const ContentTypeReceiver& contentType) override;
    void ReleaseSplitter(LineReceiver& splitter) override;
    std::size_t GetOpenCount() const { return splitters_.size(); }

private:
    std::vector<std::unique_ptr<MessageMaker>> makers_;
    std::vector<std::unique_ptr<MultipartSplitter>> splitters_;
};

class RFC822SplitterFactory : public MessageSplitterFactory {
public:
    // A MessageMaker: the body is one message.
    LineReceiver& MakeSplitter(MessageReceiver& receiver, const ContentTypeReceiver& contentType) override;
    void ReleaseSplitter(LineReceiver& splitter) override;
    std::size_t GetOpenCount() const { return makers_.size(); }

private:
    std::vector<std::unique_ptr<MessageMaker>> makers_;
};
