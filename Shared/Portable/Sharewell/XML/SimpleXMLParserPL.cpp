/*
 * Turns a stream of byte chunks into handler calls, gathering one markup token at a time in
 * markup_ and the text between tokens in rawText_. Receive finds each "<", ClassifyMarkup picks
 * the kind of token, ScanMarkupByte finds its last byte, and CompleteMarkup acts on the whole
 * token. Text is decoded into pendingText_ and held until FlushText delivers it, which keeps
 * events in document order. Begin must come first and End last, since the unfinished token, the
 * open quote and the counts live in members between calls.
 */
#include "Sharewell/XML/SimpleXMLParserPL.h"

#include <cstring>
#include <string>
#include <string_view>

#include "Sharewell/XML/XMLErrors.h"
#include "Sharewell/XML/XMLText.h"

namespace {

constexpr std::string_view kCommentStart = "<!--";
constexpr std::string_view kCDataStart = "<![CDATA[";
constexpr std::string_view kDocumentTypeStart = "<!DOCTYPE";

// Reads a name at `pos`; returns it empty when no name starts there.
std::string_view ReadName(std::string_view token, std::size_t& pos) {
    const std::size_t start = pos;
    if (pos < token.size() && IsXMLNameStartByte(static_cast<unsigned char>(token[pos]))) {
        ++pos;
        while (pos < token.size() && IsXMLNameByte(static_cast<unsigned char>(token[pos]))) ++pos;
    }
    // `pos` now stands just after the name, or where it was when no name starts there.
    return token.substr(start, pos - start);
}

void SkipWhitespace(std::string_view token, std::size_t& pos) {
    while (pos < token.size() && IsXMLWhitespace(static_cast<unsigned char>(token[pos]))) ++pos;
}

}  // namespace

// Drops whatever an earlier parse left, even one stopped inside a tag. markupOffset_ needs no
// reset: StartMarkup sets it for each token, and Fail reads it only while a token is held.
void SimpleXMLParserPL::Begin() {
    offset_ = 0;
    openElements_ = 0;
    elements_ = 0;
    inMarkup_ = false;
    rawText_.clear();
    pendingText_.clear();
    markup_.clear();
    kind_ = MarkupKind::Unknown;
    quote_ = 0;
    bracketDepth_ = 0;
}

void SimpleXMLParserPL::Parse(ConstData document) {
    Begin();
    Receive(document);
    End();
}

void SimpleXMLParserPL::Receive(ConstData data) {
    const char* p = data.begin;
    while (p != data.end) {
        if (!inMarkup_) {
            const auto* lt = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(data.end - p)));
            const char* runEnd = lt ? lt : data.end;
            rawText_.append(p, runEnd);
            p = runEnd;
            if (!lt) break;
            // In "text < more" received as the first chunk, offset_ is 0 and the "<" is at 5, so
            // the token's offset is 5.
            StartMarkup(offset_ + static_cast<std::uint64_t>(lt - data.begin));
            ++p;
            continue;
        }
        markup_.push_back(*p++);
        // Once the kind is known, only the newest byte is scanned. quote_ and bracketDepth_ carry
        // the state, so a token cut between chunks resumes where it stopped.
        const bool complete = kind_ == MarkupKind::Unknown ? ClassifyMarkup() : ScanMarkupByte(markup_.size() - 1);
        if (complete) CompleteMarkup();
    }
    // Added after the loop, because the offsets given to StartMarkup count from the start of this
    // chunk.
    offset_ += data.size();
}

void SimpleXMLParserPL::End() {
    // Checked before the flush, so text held ahead of an unfinished token is not delivered.
    if (inMarkup_) Fail("the document ends inside markup");
    FlushText();
}

void SimpleXMLParserPL::StartMarkup(std::uint64_t offset) {
    // The text before a "<" is complete, so its references can be decoded.
    AppendXMLDecoded(pendingText_, ConstData(rawText_));
    rawText_.clear();
    inMarkup_ = true;
    markup_.assign(1, '<');
    markupOffset_ = offset;
    kind_ = MarkupKind::Unknown;
    quote_ = 0;
    bracketDepth_ = 0;
}

// Decides the kind of markup from its first bytes; once decided, the bytes
// after "<" are scanned by the kind's rule. True when the token is complete.
bool SimpleXMLParserPL::ClassifyMarkup() {
    const std::string_view token = markup_;
    if (token.size() < 2) return false;
    switch (token[1]) {
        case '?': kind_ = MarkupKind::ProcessingInstruction; break;
        case '/': kind_ = MarkupKind::EndTag; break;
        case '!':
            if (token.starts_with(kCommentStart)) {
                kind_ = MarkupKind::Comment;
            } else if (token.starts_with(kCDataStart)) {
                kind_ = MarkupKind::CData;
            } else if (kCommentStart.starts_with(token) || kCDataStart.starts_with(token)) {
                // A token such as "<!-" or "<![CD" can still become a comment or a CDATA section,
                // so the choice waits for more bytes.
                return false;
            } else {
                kind_ = MarkupKind::Declaration;
            }
            break;
        default: kind_ = MarkupKind::StartTag; break;
    }
    bool complete = false;
    // Replays the bytes held back while the kind was unknown, so that quotes and brackets among
    // them count. Only the last can end the token: the earlier ones are a prefix of an opener, and
    // no opener contains ">".
    for (std::size_t i = 1; i < token.size(); ++i) complete = ScanMarkupByte(i);
    return complete;
}

// `index` is the position of the last byte to compare. With index 6 and "-->", bytes 4 to 6 are
// compared; the length test keeps the subtraction from wrapping below zero.
bool SimpleXMLParserPL::MarkupEndsWith(std::size_t index, std::string_view suffix) const {
    return index + 1 >= suffix.size() &&
           std::string_view(markup_).substr(index + 1 - suffix.size(), suffix.size()) == suffix;
}

// Scans byte `index` of the markup; true when it ends the token.
bool SimpleXMLParserPL::ScanMarkupByte(std::size_t index) {
    const char c = markup_[index];
    switch (kind_) {
        case MarkupKind::StartTag:
        case MarkupKind::Declaration:
            // Inside quotes only the matching quote counts, so the ">" in x="1>2" does not end the
            // tag, nor does a bracket in a quoted entity value change the depth.
            if (quote_ != 0) {
                if (c == quote_) quote_ = 0;
                return false;
            }
            if (c == '"' || c == '\'') {
                quote_ = c;
                return false;
            }
            if (kind_ == MarkupKind::Declaration) {
                if (c == '[') ++bracketDepth_;
                if (c == ']' && bracketDepth_ > 0) --bracketDepth_;
                return c == '>' && bracketDepth_ == 0;
            }
            return c == '>';
        case MarkupKind::EndTag: return c == '>';
        // The minimum lengths keep the terminator from overlapping the opener.
        case MarkupKind::ProcessingInstruction: return index + 1 >= 4 && MarkupEndsWith(index, "?>");
        // "<!-->" has only 5 bytes, so its "-->" is not taken as the end; the shortest comment is
        // "<!---->" with 7.
        case MarkupKind::Comment: return index + 1 >= 7 && MarkupEndsWith(index, "-->");
        case MarkupKind::CData: return index + 1 >= 12 && MarkupEndsWith(index, "]]>");
        case MarkupKind::Unknown: break;
    }
    return false;
}

void SimpleXMLParserPL::CompleteMarkup() {
    // markup_ stays filled until the token has been handled, because the Parse methods read it and
    // Fail uses it to choose the offset.
    inMarkup_ = false;
    switch (kind_) {
        case MarkupKind::StartTag: ParseStartTag(); break;
        case MarkupKind::EndTag: ParseEndTag(); break;
        case MarkupKind::ProcessingInstruction: ParseProcessingInstruction(); break;
        case MarkupKind::Comment: break;  // invisible: text around it stays one run
        case MarkupKind::CData:
            // Appended without decoding, so "&amp;" inside CDATA stays as written. StartMarkup has
            // already moved the earlier text here, which keeps the order. "<![CDATA[x]]>" has 13
            // bytes, and 13 - 9 - 3 leaves the 1 byte of content.
            pendingText_.append(markup_, kCDataStart.size(), markup_.size() - kCDataStart.size() - 3);
            break;
        case MarkupKind::Declaration:
            CheckDeclaration();
            FlushText();
            break;
        case MarkupKind::Unknown: break;
    }
    markup_.clear();
}

void SimpleXMLParserPL::ParseStartTag() {
    const std::string_view token = markup_;
    std::size_t pos = 1;
    const std::string_view name = ReadName(token, pos);
    if (name.empty()) Fail("a start tag without a valid element name");
    XMLAttributeList attributes;
    bool empty = false;
    for (;;) {
        SkipWhitespace(token, pos);
        // The token ends with a ">" outside quotes, which stops the white space skip, so
        // token[pos] stays within the token.
        if (token[pos] == '>' && pos + 1 == token.size()) break;
        if (token[pos] == '/' && pos + 2 == token.size() && token[pos + 1] == '>') {
            empty = true;
            break;
        }
        // Tested only when another attribute follows, so an element with exactly the permitted
        // number passes.
        if (attributes.size() == limits_.attributes)
            Fail("an element with more than " + std::to_string(limits_.attributes) + " attributes");
        const std::string_view attributeName = ReadName(token, pos);
        if (attributeName.empty()) Fail("a start tag with a bad attribute name or stray bytes");
        SkipWhitespace(token, pos);
        if (token[pos] != '=') Fail("an attribute without \"=\" and a value");
        ++pos;
        SkipWhitespace(token, pos);
        const char quote = token[pos];
        if (quote != '"' && quote != '\'') Fail("an attribute value without quotes");
        const std::size_t close = token.find(quote, pos + 1);
        if (close == std::string_view::npos) Fail("an attribute value without its closing quote");
        XMLAttribute& attribute = attributes.emplace_back();
        attribute.name = attributeName;
        AppendXMLDecoded(attribute.value, ConstData(token.substr(pos + 1, close - pos - 1)));
        pos = close + 1;
    }
    // Both limits are checked before any event goes out, so a refused element delivers neither its
    // start nor the text held before it. An empty element needs a free level too: at depth limit
    // 3, "<a><b><c/>" passes, but a "<d/>" inside an open c fails.
    if (openElements_ == limits_.depth)
        Fail("elements nested deeper than " + std::to_string(limits_.depth) + " levels");
    if (elements_ == limits_.elements)
        Fail("more than " + std::to_string(limits_.elements) + " elements in the document");
    ++elements_;
    FlushText();
    // The name points into markup_, which must stay unchanged until both handler calls have
    // returned.
    const ConstData nameData(name);
    ++openElements_;
    handler_.StartElement(nameData, attributes);
    if (empty) {
        --openElements_;
        handler_.EndElement(nameData);
    }
}

void SimpleXMLParserPL::ParseEndTag() {
    const std::string_view token = markup_;
    std::size_t pos = 2;
    const std::string_view name = ReadName(token, pos);
    if (name.empty()) Fail("an end tag without a valid element name");
    SkipWhitespace(token, pos);
    // Only the final ">" may remain. For "</a >", pos is 4 and the size 5, which passes; for "</a
    // b>", pos is 4 and the size 6, which fails.
    if (pos + 1 != token.size()) Fail("an end tag with bytes after its name");
    FlushText();
    if (openElements_ > 0) --openElements_;
    handler_.EndElement(ConstData(name));
}

void SimpleXMLParserPL::ParseProcessingInstruction() {
    const std::string_view token = markup_;
    // The 4-byte minimum in ScanMarkupByte keeps this length from wrapping: "<?go?>" has 6 bytes
    // and leaves "go".
    const std::string_view body = token.substr(2, token.size() - 4);  // between "<?" and "?>"
    std::size_t pos = 0;
    const std::string_view target = ReadName(body, pos);
    if (target.empty()) Fail("a processing instruction without a valid target");
    if (pos < body.size() && !IsXMLWhitespace(static_cast<unsigned char>(body[pos])))
        Fail("a processing instruction target followed by stray bytes");
    SkipWhitespace(body, pos);
    FlushText();
    handler_.ProcessingInstruction(ConstData(target), ConstData(body.substr(pos)));
}

void SimpleXMLParserPL::CheckDeclaration() const {
    const std::string_view token = markup_;
    // "<!DOCTYPE>" fails here because the byte after the keyword is ">" and not white space. The
    // keyword is matched in upper case only.
    if (!token.starts_with(kDocumentTypeStart) || token.size() == kDocumentTypeStart.size() ||
        !IsXMLWhitespace(static_cast<unsigned char>(token[kDocumentTypeStart.size()])))
        Fail("markup starting with \"<!\" that is neither a comment, a CDATA section nor a document type");
}

void SimpleXMLParserPL::FlushText() {
    // rawText_ holds the newest text, so it goes after what is already pending.
    AppendXMLDecoded(pendingText_, ConstData(rawText_));
    rawText_.clear();
    if (pendingText_.empty()) return;
    // Moved out first, so a handler that throws leaves the parser consistent.
    const std::string text = std::move(pendingText_);
    pendingText_.clear();
    handler_.Characters(ConstData(text));
}

void SimpleXMLParserPL::Fail(const std::string& problem) const {
    // CompleteMarkup clears inMarkup_ before a token is parsed, so a filled markup_ also means
    // that the error belongs to that token and is reported at its "<".
    throw XMLSyntaxError(problem, inMarkup_ || !markup_.empty() ? markupOffset_ : offset_);
}
