#pragma once
// Byte-level rules shared by the XML readers and writers: names, escaping and
// the decoding of entity and character references.

#include <string>

#include "Sharewell/Base/ConstData.h"

// Name bytes: a name starts with an ASCII letter, "_", ":" or any byte of
// 0x80 and above (part of a non-ASCII character); later bytes may also be
// digits, "-" and ".".
bool IsXMLNameStartByte(unsigned char byte);
bool IsXMLNameByte(unsigned char byte);
bool IsValidXMLName(ConstData name);

// Space, tab, CR and LF.
bool IsXMLWhitespace(unsigned char byte);

// What AppendXMLEscaped replaces besides "&", "<" and ">".
enum XMLEscapeFlags : unsigned {
    kEscapeQuote = 1,           // '"' as "&quot;"
    kEscapeHighBytes = 2,       // each byte of 0x80 and above as "&#x" + two lower-case hex digits + ";"
    kEscapeCarriageReturn = 4,  // CR as "&#13;"
};

// Appends text with "&", "<" and ">" written as "&amp;", "&lt;" and "&gt;",
// and what the flags add.
void AppendXMLEscaped(std::string& out, ConstData text, unsigned flags);

// Appends text with the references the own reader knows decoded: "&lt;",
// "&gt;", "&amp;", "&quot;" and "&#x" hex ";" below 256, each to one byte.
// Every other "&" (decimal and larger references, "&apos;", unknown names,
// a lone "&") is copied as it stands.
void AppendXMLDecoded(std::string& out, ConstData text);
