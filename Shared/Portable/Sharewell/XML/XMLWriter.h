#pragma once
// Writing UTF-8 XML into a DataReceiver, with start tags left open for
// attributes.

#include <string>
#include <vector>

#include "Sharewell/Base/DataInterfaces.h"

// Modes:
//   0  a line feed and one tab per open element before every start tag, and
//      before the end tag of an element whose last content was an element;
//   1  the same line feeds without tabs;
//   2  no line feeds.
// The output never starts with a line feed. An element without content is
// closed as "<name/>". Text escapes "&", "<", ">" and CR ("&#13;");
// attribute values also '"'. Bytes are written as given: the caller passes
// UTF-8.
class XMLWriter {
public:
    XMLWriter(DataReceiver& receiver, int mode);

    // Begins the output with `<?xml version="1.0" encoding="UTF-8"?>`, or
    // `<?xml version="1.0"?>` without the flag.
    void WriteDeclaration(bool utf8Encoding);

    // Opens an element; its start tag stays open for attributes until
    // content, another element or its end follows.
    void StartElement(ConstData name);
    void StartElementText(ConstData name) { StartElement(name); }
    // An attribute of the open start tag; NoOpenXMLStartTag when there is none.
    void WriteAttributeText(ConstData name, ConstData value);
    void WriteText(ConstData text);
    // A CDATA section when the text holds "<", "&" or ">" and no "]]>";
    // escaped text otherwise.
    void WriteTextAuto(ConstData text);
    // The text as one CDATA section, bytes as they are (the text must not
    // hold "]]>"): carriage returns survive the program's own reader, which
    // leaves decimal character references as written.
    void WriteCDATA(ConstData text);
    // Closes the innermost open element; NoOpenXMLElement when none is open.
    void EndElement();
    // Closes every open element, then ends the receiver.
    void Finish();

private:
    struct OpenElement {
        std::string name;
        bool hasChildElement = false;
    };

    void EnsureBegun();
    void Emit(ConstData text);
    void CloseStartTag();
    void LineBreak(std::size_t tabs);

    DataReceiver& receiver_;
    int mode_;
    bool begun_ = false;
    bool wroteAnything_ = false;
    bool startTagOpen_ = false;
    std::vector<OpenElement> open_;
    std::string buffer_;
};
