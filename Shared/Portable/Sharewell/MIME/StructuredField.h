#pragma once
// Tokens of a structured header value such as Content-Type.

#include <string>

#include "Sharewell/Base/DataInterfaces.h"

enum class StructuredToken {
    Atom,          // a run of bytes that are neither blanks nor specials
    QuotedString,  // the content of "...", quoted pairs resolved
    Special,       // one of ) < > @ , ; : \ / [ ] ? =
};

// Receiver of the tokens of one structured value: BeginField, the tokens in
// order, EndField. Comments and white space are not delivered.
class StructuredFieldReceiver {
public:
    virtual ~StructuredFieldReceiver();
    virtual void BeginField();
    virtual void ReceiveToken(StructuredToken kind, ConstData text) = 0;
    virtual void EndField();
};

// A DataReceiver that tokenizes a structured header value (RFC 2045
// lexical rules) for a StructuredFieldReceiver, in any chunking. "(...)"
// comments, which nest, are skipped; a backslash quotes the next byte inside
// quoted strings and comments. A quoted string still open at End is
// delivered as it stands.
class StructuredFieldMaker : public DataReceiver {
public:
    StructuredFieldMaker() = default;
    explicit StructuredFieldMaker(StructuredFieldReceiver& receiver) : receiver_(&receiver) {}

    void Attach(StructuredFieldReceiver& receiver) { receiver_ = &receiver; }

    void Begin() override;
    void Receive(ConstData data) override;
    void End() override;

private:
    enum class State { Between, Atom, Quoted, QuotedPair, Comment, CommentPair };

    void Deliver(StructuredToken kind);

    StructuredFieldReceiver* receiver_ = nullptr;
    State state_ = State::Between;
    int commentDepth_ = 0;
    std::string token_;
};
