#pragma once
// The own streaming XML reader. It takes the document in chunks of any size
// and calls an XMLHandler as each tag or run of text completes; how the
// bytes are cut into chunks never changes the events.

#include <cstdint>
#include <string>

#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/XML/XMLHandler.h"
#include "Sharewell/XML/XMLLimits.h"

// Reads XML the way the program's own documents need it read:
// - Text and attribute values keep their bytes as they are (no encoding
//   conversion). "&lt;", "&gt;", "&amp;", "&quot;" and "&#x" hex references
//   below 256 each become one byte; every other reference stays as written.
// - A run of text (with any CDATA sections and comments inside it) is one
//   Characters call; text that is only white space is delivered too.
// - "<x/>" gives StartElement and EndElement. End tags are not matched with
//   start tags, and elements left open at the end are not an error.
// - Processing instructions (the declaration included) go to
//   ProcessingInstruction; comments and the document type are skipped.
// It raises XMLSyntaxError for bytes that cannot be read as XML tokens and
// for a document past its limits: an element with more attributes than they
// allow, or (counting start tags less end tags) nested deeper or with more
// elements. The element count is unbounded by default: nothing is kept per
// element, and stored files of many elements are read this way. After an
// error, Begin must be called before the parser is used again.
class SimpleXMLParserPL : public DataReceiver {
public:
    static constexpr XMLLimits kDefaultLimits{XMLLimits::kDefaultDepth, XMLLimits::kUnbounded,
                                              XMLLimits::kDefaultAttributes};

    explicit SimpleXMLParserPL(XMLHandler& handler, XMLLimits limits = kDefaultLimits)
        : handler_(handler), limits_(limits) {}

    void Begin() override;
    void Receive(ConstData data) override;
    void End() override;

    // Begin, one Receive with the whole document, End.
    void Parse(ConstData document);

private:
    enum class MarkupKind { Unknown, StartTag, EndTag, ProcessingInstruction, Comment, CData, Declaration };

    void StartMarkup(std::uint64_t offset);
    bool ClassifyMarkup();
    bool ScanMarkupByte(std::size_t index);
    bool MarkupEndsWith(std::size_t index, std::string_view suffix) const;
    void CompleteMarkup();
    void ParseStartTag();
    void ParseEndTag();
    void ParseProcessingInstruction();
    void CheckDeclaration() const;
    void FlushText();
    [[noreturn]] void Fail(const std::string& problem) const;

    XMLHandler& handler_;
    XMLLimits limits_;
    std::size_t openElements_ = 0;  // start tags less end tags, never below zero
    std::size_t elements_ = 0;
    std::uint64_t offset_ = 0;  // bytes received before the current chunk
    bool inMarkup_ = false;
    std::string rawText_;             // text since the last markup, references not yet decoded
    std::string pendingText_;         // decoded text not yet delivered
    std::string markup_;              // the markup token so far, from its "<"
    std::uint64_t markupOffset_ = 0;  // offset of its "<"
    MarkupKind kind_ = MarkupKind::Unknown;
    char quote_ = 0;        // the open quote inside a tag, or 0
    int bracketDepth_ = 0;  // "[" nesting inside a document type
};
