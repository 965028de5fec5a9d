#pragma once
// Counts the attributes of each start tag in the raw bytes of a document,
// before libxml2 reads them: libxml2 compares each attribute of a start tag
// with every one before it, so a tag of 160,000 attributes costs a minute
// of CPU before any callback could refuse it. The counter follows just
// enough of XML's syntax (comments, CDATA sections, processing
// instructions, quoted values, the document type's internal subset) that
// no start tag libxml2 would read escapes it while the document is
// well-formed; once it is not, libxml2 stops reading anyway.
//
// It reads the bytes as libxml2 decodes them: UTF-16 (found by its byte
// order mark or its first characters) unit by unit, and every other
// encoding libxml2 finds from the first bytes byte by byte, where a byte
// below 0x80 is always the ASCII character. Documents in the encodings
// where that fails are refused: UCS-4 and EBCDIC (found from the first
// bytes) and the 7-bit encodings that switch character sets by escapes
// (ISO-2022 and UTF-7, named in the XML declaration).

#include <cstddef>
#include <cstdint>
#include <string>

#include "Sharewell/Base/DataInterfaces.h"

class XMLAttributeCounter {
public:
    explicit XMLAttributeCounter(std::size_t maximum) : maximum_(maximum) {}

    // Scans the next bytes of the document. False once some start tag
    // carries more than the maximum of attributes, or the encoding is one
    // the counter cannot follow; it then stays false.
    bool Scan(ConstData bytes);

    bool HasRefused() const { return !reason_.empty(); }
    // Why the document was refused (empty while it is not).
    const std::string& GetReason() const { return reason_; }
    // The line (from 1) of the byte the counter stopped at.
    int GetLine() const { return line_; }

private:
    enum class State : std::uint8_t {
        Text,
        Open,
        Bang,
        StartTag,
        StartTagQuoted,
        EndTag,
        Comment,
        ProcessingInstruction,
        CData,
        DocumentType,
        DocumentTypeQuoted,
        Subset,
        SubsetOpen,
        SubsetBang,
        SubsetDeclaration,
        SubsetDeclarationQuoted,
        SubsetComment,
        SubsetProcessingInstruction,
        AfterSubset,
    };

    enum class Encoding : std::uint8_t { Unknown, Bytes, UTF16LittleEndian, UTF16BigEndian };

    void DecideEncoding();
    void ScanUnits(const char* begin, const char* end);
    void CheckDeclaredEncoding();
    void Refuse(std::string reason);
    void Step(char c);
    void Enter(State state);
    // True when the two bytes before `c` and `c` itself spell `terminator`.
    bool Terminates(const char (&terminator)[4], char c) const;

    std::size_t maximum_;
    Encoding encoding_ = Encoding::Unknown;
    std::string head_;         // the first bytes, until the encoding is known
    std::string declaration_;  // the XML declaration while it is read
    bool readingDeclaration_ = false;
    int pendingByte_ = -1;  // the first byte of a UTF-16 unit cut by the chunk's end
    State state_ = State::Text;
    char quote_ = 0;
    char previous_[2] = {0, 0};  // the two bytes before the current one, in the current state
    std::size_t count_ = 0;
    int line_ = 1;
    std::string reason_;
};
