#pragma once
// Writing XML into a LineReceiver, with the exact layout the program's files
// and answers are compared against.

#include <cstdint>
#include <string>
#include <vector>

#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/XML/XMLHandler.h"

// Modes:
//   0  indented: a line end before each start tag, then one tab per open
//      element; an end tag that follows an end tag starts a new line indented
//      by one tab per element still open after it; any other end tag follows
//      what was written directly.
//   1  the same line ends without tabs.
//   2  no line ends at all.
// Nothing is ever written after the last tag: the output has no final line
// end. Start tags are written whole ("<name a=\"v\">"), so an element without
// content comes out as "<name></name>".
//
// Escaping: text and attribute values get "&amp;", "&lt;", "&gt;"; attribute
// values also "&quot;"; unless raw output is on, every byte of 0x80 and above
// becomes "&#x" + two lower-case hex digits + ";", so the output is ASCII and
// SimpleXMLParserPL reads each such byte back as itself.
class XMLLineWriter {
public:
    XMLLineWriter(LineReceiver& receiver, int mode);

    // Element and attribute names are checked unless this is switched off.
    void SetNameChecking(bool on) { checkNames_ = on; }
    // Raw output writes bytes of 0x80 and above unchanged.
    void SetRawOutput(bool on) { raw_ = on; }

    // Begins the output, writes `<?xml version="1.0"?>` (with
    // ` encoding="..."` before "?>" when an encoding is given), then the
    // root's start tag as any start tag.
    void WriteDeclaration(ConstData rootName, const XMLAttributeList& attributes, const char* encoding = nullptr);
    // The declaration and a root without attributes.
    void StartDocument(ConstData rootName, const char* encoding = nullptr);

    // Opens an element with its attributes in list order.
    void StartElementText(ConstData name, const XMLAttributeList& attributes = {});
    void WriteText(ConstData text);
    // Closes the innermost open element; NoOpenXMLElement when none is open.
    void EndElement();
    // A comment, with every "--" in the text broken up as "- -": a line end
    // (not in mode 2), "<!-- ", then the text (between two line ends, in
    // every mode, when it holds an LF), then " -->".
    void WriteComment(ConstData text);
    // Closes every open element, then ends the receiver.
    void Finish();

    std::size_t GetDepth() const { return open_.size(); }

private:
    void EnsureBegun();
    void Emit(ConstData text);
    void LineEnd();
    void NewLine(std::size_t tabs);

    LineReceiver& receiver_;
    int mode_;
    bool checkNames_ = true;
    bool raw_ = false;
    bool begun_ = false;
    bool wroteAnything_ = false;
    bool lastWasEndTag_ = false;
    std::uint64_t offset_ = 0;  // bytes of text written, for the receiver's offsets
    std::vector<std::string> open_;
    std::string buffer_;
};
