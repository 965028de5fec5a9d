#include "RootServer/PropServer/PropagationMessage.h"

#include "RootServer/PropServer/PropagationErrors.h"
#include "RootServer/PropServer/PropagationMessageInternal.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Compressed/CompressedFileReader.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/MIME/ContentTypeReceiver.h"
#include "Sharewell/MIME/MessageMaker.h"
#include "Sharewell/MIME/MultipartMaker.h"
#include "Sharewell/OpenSSL/SignedMessageMaker.h"
#include "Sharewell/Pipeline/IntegerMaker.h"
#include "Sharewell/Pipeline/NullReceivers.h"
#include "Sharewell/Time/TimeParser.h"

namespace {

// Collects a field's value into a text, refusing one longer than its limit.
class TextField : public DataReceiver {
public:
    void Attach(std::string& target, std::size_t limit) {
        target_ = &target;
        limit_ = limit;
    }
    void Begin() override { target_->clear(); }
    void Receive(ConstData data) override {
        if (target_->size() + data.size() > limit_) {
            throw ExceptionPL("A header field of the propagation message is longer than " + std::to_string(limit_) +
                              " bytes.");
        }
        target_->append(data.begin, data.size());
    }

private:
    std::string* target_ = nullptr;
    std::size_t limit_ = 0;
};

// The request field's value, lowered, in a 64-byte buffer (further bytes
// dropped); its type at the end.
class PropagationMessageTypeMaker : public DataReceiver {
public:
    explicit PropagationMessageTypeMaker(PropagationMessageType& target) : target_(target) {}
    void Begin() override { text_.clear(); }
    void Receive(ConstData data) override {
        for (const char c : data.view()) {
            if (text_.size() < 64) text_ += AsciiLower(c);
        }
    }
    void End() override { target_ = LookUpPropagationMessageType(ConstData(text_)); }

private:
    PropagationMessageType& target_;
    std::string text_;
};

// Passes bytes on while they stay within the inflated-size bound.
class InflatedSizeBound : public DataReceiver {
public:
    InflatedSizeBound(DataReceiver& next, std::uint64_t limit) : next_(next), limit_(limit) {}
    void Begin() override { next_.Begin(); }
    void Receive(ConstData data) override {
        received_ += data.size();
        if (received_ > limit_) {
            throw PropagationMessageOverLimit("The propagation message is larger than " + std::to_string(limit_) +
                                              " bytes once inflated.");
        }
        next_.Receive(data);
    }
    void End() override { next_.End(); }

private:
    DataReceiver& next_;
    std::uint64_t limit_;
    std::uint64_t received_ = 0;
};

// One file part: its three fields, and where its body lies.
class FilePairMaker : public MessageReceiver {
public:
    FilePairMaker(PropagationMessage& message, std::size_t partLimit) : message_(message), partLimit_(partLimit) {}

    void BeginMessage(std::uint64_t) override {
        if (++parts_ > partLimit_) {
            throw PropagationMessageOverLimit("The propagation message has more than " + std::to_string(partLimit_) +
                                              " parts.");
        }
        disposition_.clear();
        encoding_.clear();
        time_.clear();
    }
    DataReceiver& GetFieldReceiver(std::uint64_t, ConstData name) override {
        const std::string_view field = name.view();
        if (field == "content-disposition") return Collect(disposition_);
        if (field == "content-transfer-encoding") return Collect(encoding_);
        if (field == "modification-time") return Collect(time_);
        return GetNullDataReceiver();
    }
    LineReceiver& GetBodyReceiver(std::uint64_t offset) override {
        start_ = end_ = offset;
        return GetNullLineReceiver();
    }
    void EndMessage(std::uint64_t offset) override {
        end_ = offset;
        if (encoding_ != "base64") return;
        PropagationFilePart part;
        part.fileName = ParseDispositionFileName(ConstData(disposition_));
        part.modificationTime = Instant::FromZonedTime(ParseZonedTime(ConstData(time_)));
        part.bodyStart = start_;
        part.bodyEnd = end_;
        message_.fileParts.push_back(std::move(part));
    }

private:
    DataReceiver& Collect(std::string& target) {
        field_.Attach(target, 4096);
        return field_;
    }

    PropagationMessage& message_;
    std::size_t partLimit_;
    std::size_t parts_ = 0;
    TextField field_;
    std::string disposition_, encoding_, time_;
    std::uint64_t start_ = 0, end_ = 0;
};

class PropagationMessageMaker : public MessageReceiver {
public:
    PropagationMessageMaker(PropagationMessage& message, std::size_t partLimit)
        : message_(message), type_(message.type), parts_(message, partLimit), partMaker_(parts_) {}

    DataReceiver& GetFieldReceiver(std::uint64_t, ConstData name) override {
        const std::string_view field = name.view();
        if (field == "content-type") return contentType_;
        if (field == "x-patchelsitepropagationrequest") return type_;
        if (field == "x-patchelsitepropagationtoken") return Number(message_.token);
        if (field == "x-patchelsitepropagationsitename") return Text(message_.siteName);
        if (field == "x-patchelsitepropagationprotocolversion") return Text(message_.protocolVersion);
        if (field == "x-patchelsitepropagationminsiteversion") return Number(message_.minimumSiteVersion);
        if (field == "x-actionsitepropagationopsitenumber") return Number(message_.operatorSiteNumber);
        if (field == "x-actionsitepropagationcustomsitetag") {
            message_.customSite = true;
            return Text(message_.siteFolderName);
        }
        return GetNullDataReceiver();
    }

    LineReceiver& GetBodyReceiver(std::uint64_t) override {
        if (message_.type == PropagationMessageType::None) throw NotAPropagationMessage();
        if (message_.protocolVersion != kPropagationProtocolVersion) {
            throw IncompatiblePropagationProtocolVersion(kPropagationProtocolVersion, message_.protocolVersion);
        }
        const ContentTypeCode type = contentType_.GetContentType();
        if (type == ContentTypeTextPlain) return GetNullLineReceiver();
        if (type == ContentTypeMultipartRelated && contentType_.HasBoundary()) {
            splitter_.Attach(partMaker_, contentType_.GetBoundary());
            return splitter_;
        }
        throw NotAPropagationMessage();
    }

private:
    DataReceiver& Text(std::string& target) {
        text_.Attach(target, PropagationMessage::kTextLimit);
        return text_;
    }
    DataReceiver& Number(std::uint32_t& target) {
        number_.SetTarget(target);
        return number_;
    }

    PropagationMessage& message_;
    ContentTypeReceiver contentType_;
    PropagationMessageTypeMaker type_;
    TextField text_;
    IntegerMaker number_;
    FilePairMaker parts_;
    MessageMaker partMaker_;
    MultipartSplitter splitter_;
};

// One attempt at reading: a fresh message and chain over the bytes the
// feeder pushes into the signed-message reader.
template <typename Feed>
void ReadAttempt(PropagationMessage& message, const PropagationMessageLimits& limits, Feed feed) {
    PropagationMessage fresh;
    {
        PropagationMessageMaker fields(fresh, limits.parts);
        MessageMaker content(fields);
        SignedMessageMaker signedMessage(content, *fresh.verifier);
        InflatedSizeBound bound(signedMessage, limits.inflatedBytes);
        feed(static_cast<DataReceiver&>(bound));
    }
    message = std::move(fresh);
}

}  // namespace

PropagationMessageType LookUpPropagationMessageType(ConstData value) {
    struct Name {
        const char* text;
        PropagationMessageType type;
    };
    static constexpr Name kNames[] = {
        {"gettokenandlock", PropagationMessageType::GetTokenAndLock},
        {"creatediff", PropagationMessageType::CreateDiff},
        {"committopatchelserver", PropagationMessageType::CommitToPatchelServer},
        {"aborttransaction", PropagationMessageType::AbortTransaction},
        {"transfersitepackage", PropagationMessageType::TransferSitePackage},
    };
    for (const Name& name : kNames) {
        if (EqualsIgnoringCase(value, ConstData(name.text))) return name.type;
    }
    return PropagationMessageType::None;
}

std::string ParseDispositionFileName(ConstData disposition) {
    static constexpr std::string_view kKeyword = "filename";
    enum class State { Searching, AfterKeyword, AfterEquals, Value };
    State state = State::Searching;
    std::size_t matched = 0;
    std::string value;
    const std::string_view text = disposition.view();
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        const auto skipQuoted = [&] {
            const std::size_t close = text.find('"', at + 1);
            at = close == std::string_view::npos ? text.size() : close;
        };
        switch (state) {
            case State::Searching:
                if (AsciiLower(c) == kKeyword[matched]) {
                    if (++matched == kKeyword.size()) state = State::AfterKeyword;
                } else {
                    matched = 0;
                    if (c == '"') skipQuoted();
                }
                break;
            case State::AfterKeyword:
                if (c == ' ' || c == '\t') break;
                matched = 0;
                if (c == '=') {
                    state = State::AfterEquals;
                } else {
                    state = State::Searching;
                    if (c == '"') skipQuoted();
                }
                break;
            case State::AfterEquals:
                if (c == ' ' || c == '\t') break;
                state = c == '"' ? State::Value : State::Searching;
                break;
            case State::Value:
                if (c == '"') return value;
                value += c;
                break;
        }
    }
    return value;
}

void ReadPropagationMessageFile(const FileLocation& messageFile, PropagationMessage& message,
                                const PropagationMessageLimits& limits) {
    try {
        bool compressed = true;
        try {
            ReadAttempt(message, limits, [&](DataReceiver& receiver) {
                FileReadingPath file(messageFile);
                CompressedFileReader reader(file);
                SendCompressedPayloadToReceiver(reader, receiver);
            });
        } catch (const NotAPropagationMessage&) {
            throw;
        } catch (const PropagationMessageOverLimit&) {
            throw;
        } catch (const FormatError&) {
            // Not a compressed file, or a damaged one: read it as it stands.
            compressed = false;
        }
        if (!compressed) {
            ReadAttempt(message, limits, [&](DataReceiver& receiver) { SendFileToReceiver(messageFile, receiver); });
        }
    } catch (const NotAPropagationMessage&) {
        throw;
    } catch (const IncompatiblePropagationProtocolVersion&) {
        throw;
    } catch (const PropagationMessageOverLimit&) {
        throw;
    } catch (const std::exception& error) {
        throw CouldNotReadMessage(error.what());
    } catch (...) {
        throw CouldNotReadMessage("Unknown exception.");
    }
}
