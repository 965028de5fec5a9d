/*
 * Streams XML text piece by piece into a DataReceiver without building a tree. A start tag stays
 * open after its name so that attributes can follow; text, CDATA or a child then closes it, while
 * an immediate end turns it into "/>". All output passes through Emit, which begins the receiver
 * on first use, and Finish closes what is still open and ends the receiver.
 */
#include "Sharewell/XML/XMLWriter.h"

#include <string_view>

#include "Sharewell/XML/XMLErrors.h"
#include "Sharewell/XML/XMLText.h"

XMLWriter::XMLWriter(DataReceiver& receiver, int mode) : receiver_(receiver), mode_(mode) {}

void XMLWriter::EnsureBegun() {
    if (begun_) return;
    begun_ = true;
    receiver_.Begin();
}

void XMLWriter::Emit(ConstData text) {
    if (text.empty()) return;
    EnsureBegun();
    receiver_.Receive(text);
    wroteAnything_ = true;
}

void XMLWriter::CloseStartTag() {
    if (!startTagOpen_) return;
    startTagOpen_ = false;
    Emit(ConstData(">"));
}

void XMLWriter::LineBreak(std::size_t tabs) {
    // Mode 2 breaks no lines, mode 0 indents with tabs, and other modes break without indenting.
    // Nothing is written before the first output, so a document without a declaration starts
    // directly with its root.
    if (mode_ == 2 || !wroteAnything_) return;
    buffer_.assign(1, '\n');
    if (mode_ == 0) buffer_.append(tabs, '\t');
    Emit(ConstData(buffer_));
}

void XMLWriter::WriteDeclaration(bool utf8Encoding) {
    EnsureBegun();
    Emit(ConstData(utf8Encoding ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" : "<?xml version=\"1.0\"?>"));
}

void XMLWriter::StartElement(ConstData name) {
    CloseStartTag();
    if (!open_.empty()) open_.back().hasChildElement = true;
    LineBreak(open_.size());
    buffer_.assign(1, '<');
    buffer_.append(name.begin, name.size());
    Emit(ConstData(buffer_));
    open_.push_back({name.ToString(), false});
    startTagOpen_ = true;
}

void XMLWriter::WriteAttributeText(ConstData name, ConstData value) {
    if (!startTagOpen_) throw NoOpenXMLStartTag();
    buffer_.assign(1, ' ');
    buffer_.append(name.begin, name.size());
    buffer_ += "=\"";
    AppendXMLEscaped(buffer_, value, kEscapeQuote | kEscapeCarriageReturn);
    buffer_ += '"';
    Emit(ConstData(buffer_));
}

void XMLWriter::WriteText(ConstData text) {
    // Leaves the start tag open, so an element given only empty text still ends as "/>".
    if (text.empty()) return;
    CloseStartTag();
    buffer_.clear();
    AppendXMLEscaped(buffer_, text, kEscapeCarriageReturn);
    Emit(ConstData(buffer_));
    if (!open_.empty()) open_.back().hasChildElement = false;
}

void XMLWriter::WriteTextAuto(ConstData text) {
    const std::string_view view = text.view();
    // Text without markup characters needs no CDATA section, and "]]>" would end one early, so
    // both are escaped instead.
    if (view.find_first_of("<&>") == std::string_view::npos || view.find("]]>") != std::string_view::npos) {
        WriteText(text);
        return;
    }
    WriteCDATA(text);
}

void XMLWriter::WriteCDATA(ConstData text) {
    CloseStartTag();
    Emit(ConstData("<![CDATA["));
    Emit(text);
    Emit(ConstData("]]>"));
    // Keeps EndElement from putting a line break before the end tag, where it would become part of
    // the text.
    if (!open_.empty()) open_.back().hasChildElement = false;
}

void XMLWriter::EndElement() {
    if (open_.empty()) throw NoOpenXMLElement();
    const OpenElement element = std::move(open_.back());
    open_.pop_back();
    if (startTagOpen_) {
        startTagOpen_ = false;
        Emit(ConstData("/>"));
        return;
    }
    if (element.hasChildElement) LineBreak(open_.size());
    buffer_.assign("</");
    buffer_ += element.name;
    buffer_ += '>';
    Emit(ConstData(buffer_));
}

void XMLWriter::Finish() {
    while (!open_.empty()) EndElement();
    // Even with nothing written, the receiver gets Begin before End.
    EnsureBegun();
    receiver_.End();
}
