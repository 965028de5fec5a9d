#pragma once
// For the tests of the stores' cache-file sections: a section written into a
// document of its own, as text, and read back through the store's handler
// with the document element stripped (the session's cache-file reader hands
// each handler only its own section).

#include <functional>
#include <string>

#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/XML/SimpleXMLParserPL.h"
#include "Sharewell/XML/XMLHandler.h"
#include "Sharewell/XML/XMLLineWriter.h"

class SectionText : public LineReceiver {
public:
    void ReceiveText(ConstData text) override { text_.append(text.begin, text.size()); }
    void EndOfLine(std::uint64_t, std::uint64_t) override { text_ += "\n"; }
    const std::string& GetText() const { return text_; }

private:
    std::string text_;
};

// The whole document "<Root>...</Root>" that the function writes into.
inline std::string WriteSectionDocument(const std::function<void(XMLLineWriter&)>& write) {
    SectionText lines;
    XMLLineWriter writer(lines, 2);
    writer.StartDocument("Root");
    write(writer);
    writer.Finish();
    return lines.GetText();
}

// Passes every element below the document element to the handler.
class SectionOnlyHandler : public XMLHandler {
public:
    explicit SectionOnlyHandler(XMLHandler& inner) : inner_(inner) {}
    void StartElement(ConstData name, const XMLAttributeList& attributes) override {
        if (depth_++ > 0) inner_.StartElement(name, attributes);
    }
    void EndElement(ConstData name) override {
        if (--depth_ > 0) inner_.EndElement(name);
    }
    void Characters(ConstData text) override {
        if (depth_ > 1) inner_.Characters(text);
    }

private:
    XMLHandler& inner_;
    int depth_ = 0;
};

inline void ReadSectionDocument(XMLHandler& handler, const std::string& document) {
    SectionOnlyHandler section(handler);
    SimpleXMLParserPL(section).Parse(document);
}
