#pragma once
// The MIME reader: lines of one entity in, header fields and body out.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/MIME/MessageReceiver.h"

// A LineReceiver that splits the lines of one MIME entity into header fields
// and body and drives a MessageReceiver with them. Begin starts an entity and
// End finishes it, so one maker can read one entity after another.
//
// Header fields: the name is the text before the first ":" of a line (blanks
// between it and the colon dropped), lowered to ASCII lower case and cut to
// its first 48 characters. The value follows with its leading blanks and tabs
// skipped; a line that begins with a blank or tab continues the field, joined
// to the value with one blank and its own leading white space skipped. The
// field ends when a line begins that does not continue it; EndOfField then
// gets the offset where that line begins. A line with no name (no colon, or
// nothing before it) is dropped with its continuation lines. The first empty
// line ends the header; every later line is body. When the input ends inside
// the header, the body is empty but is still asked for, begun and ended.
// Offsets are the ones the maker receives, which a LineMaker counts from the
// start of its input, so nested entities report positions in the whole text.
class MessageMaker : public LineReceiver {
public:
    static constexpr std::size_t kMaximumNameLength = 48;

    // Unbound, it drops everything until attached.
    MessageMaker();
    explicit MessageMaker(MessageReceiver& receiver) : receiver_(&receiver) {}

    void Attach(MessageReceiver& receiver) { receiver_ = &receiver; }
    MessageReceiver& GetReceiver() const { return *receiver_; }

    void Begin(std::uint64_t offset) override;
    void ReceiveText(ConstData text) override;
    void EndOfLine(std::uint64_t startOffset, std::uint64_t endOffset) override;
    void End(std::uint64_t offset) override;

private:
    enum class Part { Header, Body };
    // Where the header reader is inside the current line.
    enum class LineState { AtStart, Name, SkipBlanks, Value, Drop };

    void StartHeaderLine(char first);
    void CloseField(std::uint64_t endOffset);
    void StartBody(std::uint64_t offset);
    void HeaderText(ConstData text);

    MessageReceiver* receiver_;
    Part part_ = Part::Header;
    LineState lineState_ = LineState::AtStart;
    std::uint64_t lineStart_ = 0;
    std::string name_;               // lower-cased, at most kMaximumNameLength bytes
    std::string blanksInName_;       // blanks not yet known to be inside the name
    DataReceiver* field_ = nullptr;  // the open field's receiver, or null
    bool valueStarted_ = false;      // a value byte has been sent for the open field
    bool joinPending_ = false;       // a continuation line owes the value one blank
    LineReceiver* body_ = nullptr;
};
