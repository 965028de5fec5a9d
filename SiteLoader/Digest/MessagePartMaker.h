#pragma once
// Walking a MIME message of nested entities in one pass: a multipart/digest
// holds encapsulated messages or multipart/related entities, which hold
// parts, at any depth. The walker reports every entity to one part
// receiver, which decides for each whether its body is a container to walk
// into (cut into parts by a splitter its factory makes) or a leaf whose body
// it takes itself. The splitters feed the same walker, so one walker serves
// every depth.

#include <cstdint>
#include <vector>

#include "Sharewell/MIME/ContentTypeCodes.h"
#include "Sharewell/MIME/ContentTypeReceiver.h"
#include "Sharewell/MIME/MessageReceiver.h"
#include "Sharewell/Pipeline/DataTee.h"

// Makes the splitter that cuts a container's body into parts for a message
// receiver. Containers of one kind nest, so a factory keeps what it made on
// stacks; ReleaseSplitter drops the most recent set.
class MessageSplitterFactory {
public:
    virtual ~MessageSplitterFactory();
    virtual LineReceiver& MakeSplitter(MessageReceiver& receiver, const ContentTypeReceiver& contentType) = 0;
    virtual void ReleaseSplitter(LineReceiver& splitter) = 0;
};

// The receiver of every entity of a walked message: the MessageReceiver
// events of leaves and headers, and the container decisions.
class MessagePartReceiver : public MessageReceiver {
public:
    // True: walk into the body of the entity, which has that type.
    virtual bool BeginContainer(std::uint64_t offset, ContentTypeCode type) = 0;
    virtual void EndContainer(std::uint64_t offset, ContentTypeCode type) = 0;
    virtual MessageSplitterFactory& GetSplitterFactory(ContentTypeCode type) = 0;
    // The type of a part without Content-Type inside a container of that type.
    virtual ContentTypeCode GetDefaultPartType(ContentTypeCode containerType) = 0;
    // Clears the receiver's per-entity state; the walker does not call it.
    virtual void Reset();
};

class MessagePartMaker : public MessageReceiver {
public:
    MessagePartMaker() = default;
    explicit MessagePartMaker(MessagePartReceiver& receiver) : receiver_(&receiver) {}
    MessagePartMaker(const MessagePartMaker&) = delete;
    MessagePartMaker& operator=(const MessagePartMaker&) = delete;

    void SetPartReceiver(MessagePartReceiver& receiver) { receiver_ = &receiver; }

    void BeginMessage(std::uint64_t offset) override;
    DataReceiver& GetFieldReceiver(std::uint64_t offset, ConstData name) override;
    void EndOfField(std::uint64_t offset) override;
    LineReceiver& GetBodyReceiver(std::uint64_t offset) override;
    void EndMessage(std::uint64_t offset) override;

    // How deep the walk is (open entities); 0 before and after a message.
    std::size_t GetDepth() const { return types_.size(); }

private:
    struct OpenContainer {
        MessageSplitterFactory* factory;
        LineReceiver* splitter;
    };

    MessagePartReceiver* receiver_ = nullptr;
    ContentTypeCode current_ = ContentTypeMessageRFC822;
    ContentTypeCode default_ = ContentTypeTextPlain;
    std::vector<ContentTypeCode> types_;
    std::vector<OpenContainer> containers_;
    bool isContainer_ = false;
    ContentTypeReceiver contentType_;
    DataTee2 tee_;
};
