/*
 * Turns calls for elements, text and comments into pieces of text and line ends for a receiver.
 * Text passes through Emit, which begins the receiver on first use and advances the offset; breaks
 * pass through LineEnd. The stack of open names gives both the indentation and the end tags, and a
 * flag for the last thing written decides whether an end tag gets its own line. Finish must come
 * last, as it closes what is open and ends the receiver.
 */
#include "Sharewell/XML/XMLLineWriter.h"

#include "Sharewell/XML/XMLErrors.h"
#include "Sharewell/XML/XMLText.h"

XMLLineWriter::XMLLineWriter(LineReceiver& receiver, int mode) : receiver_(receiver), mode_(mode) {}

void XMLLineWriter::EnsureBegun() {
    if (begun_) return;
    begun_ = true;
    receiver_.Begin(offset_);
}

void XMLLineWriter::Emit(ConstData text) {
    // Empty text never reaches the receiver, for example the zero tabs before a root element.
    if (text.empty()) return;
    EnsureBegun();
    receiver_.ReceiveText(text);
    offset_ += text.size();
    wroteAnything_ = true;
}

void XMLLineWriter::LineEnd() {
    EnsureBegun();
    // A line end does not advance offset_, which counts text alone.
    receiver_.EndOfLine(offset_, offset_);
    wroteAnything_ = true;
}

// The break before a start tag or a closing end tag. Nothing comes before
// the first bytes of the output, so it never starts with an empty line.
void XMLLineWriter::NewLine(std::size_t tabs) {
    if (mode_ == 2 || !wroteAnything_) return;
    LineEnd();
    if (mode_ == 0) Emit(ConstData(std::string(tabs, '\t')));
}

void XMLLineWriter::WriteDeclaration(ConstData rootName, const XMLAttributeList& attributes, const char* encoding) {
    EnsureBegun();
    std::string declaration = "<?xml version=\"1.0\"";
    if (encoding) {
        declaration += " encoding=\"";
        AppendXMLEscaped(declaration, ConstData(encoding), kEscapeQuote);
        declaration += '"';
    }
    declaration += "?>";
    Emit(ConstData(declaration));
    StartElementText(rootName, attributes);
}

void XMLLineWriter::StartDocument(ConstData rootName, const char* encoding) {
    WriteDeclaration(rootName, {}, encoding);
}

void XMLLineWriter::StartElementText(ConstData name, const XMLAttributeList& attributes) {
    // All names are checked before anything is written or pushed, so a refused tag leaves the
    // output and the depth as they were.
    if (checkNames_) {
        if (!IsValidXMLName(name)) throw InvalidXMLElementName(name.ToString());
        for (const XMLAttribute& attribute : attributes) {
            if (!IsValidXMLName(ConstData(attribute.name))) throw InvalidXMLAttributeName(attribute.name);
        }
    }
    const unsigned valueFlags = kEscapeQuote | (raw_ ? 0u : kEscapeHighBytes);
    buffer_.assign(1, '<');
    buffer_.append(name.begin, name.size());
    for (const XMLAttribute& attribute : attributes) {
        buffer_ += ' ';
        buffer_ += attribute.name;
        buffer_ += "=\"";
        AppendXMLEscaped(buffer_, ConstData(attribute.value), valueFlags);
        buffer_ += '"';
    }
    buffer_ += '>';
    // The depth is taken before the push: a child of the root gets one tab.
    NewLine(open_.size());
    Emit(ConstData(buffer_));
    open_.emplace_back(name.view());
    lastWasEndTag_ = false;
}

void XMLLineWriter::WriteText(ConstData text) {
    // Returning early also keeps lastWasEndTag_, so empty text after a child does not pull the
    // parent's end tag onto the child's line.
    if (text.empty()) return;
    buffer_.clear();
    AppendXMLEscaped(buffer_, text, raw_ ? 0u : kEscapeHighBytes);
    Emit(ConstData(buffer_));
    lastWasEndTag_ = false;
}

void XMLLineWriter::EndElement() {
    if (open_.empty()) throw NoOpenXMLElement();
    std::string name = std::move(open_.back());
    open_.pop_back();
    // The name is already popped, so the end tag lines up with its own start tag.
    if (lastWasEndTag_) NewLine(open_.size());
    buffer_.assign("</");
    buffer_ += name;
    buffer_ += '>';
    Emit(ConstData(buffer_));
    lastWasEndTag_ = true;
}

void XMLLineWriter::WriteComment(ConstData text) {
    // "--" may not appear inside a comment; a blank between the dashes keeps
    // every one of them readable.
    std::string body;
    body.reserve(text.size());
    for (const char* p = text.begin; p != text.end; ++p) {
        // Looks at what was written, not at the input, so "---" becomes "- - -". A final dash is
        // kept apart from "-->" by the blank written there.
        if (*p == '-' && !body.empty() && body.back() == '-') body += ' ';
        body += *p;
    }
    if (mode_ != 2) LineEnd();
    Emit(ConstData("<!-- "));
    if (body.find('\n') != std::string::npos) {
        LineEnd();
        Emit(ConstData(body));
        LineEnd();
    } else {
        Emit(ConstData(body));
    }
    Emit(ConstData(" -->"));
    lastWasEndTag_ = false;
}

void XMLLineWriter::Finish() {
    while (!open_.empty()) EndElement();
    // With no output at all, the receiver still gets its Begin before End.
    EnsureBegun();
    receiver_.End(offset_);
}
