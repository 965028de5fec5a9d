#pragma once
// The stored form of an object's field rows (the Fields column): an XML
// document whose root element ("Object"; its name is not tested on reading)
// holds one "Fields" element per row, in row order, each with the children
// "Name", "Number" (decimal) and "Contents":
//
//     <?xml version="1.0" encoding="UTF-8"?><Object><Fields><Name>Title</Name>
//     <Number>0</Number><Contents>Hello</Contents></Fields></Object>
//
// (one line in the column). Texts are read with entities resolved.

#include <string>
#include <vector>

#include "Database/Objects/DatabaseField.h"
#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/Exceptions.h"

// Appends the rows of a Fields column to `fields`, in document order. For
// every root child named exactly "Fields": its last "Name", "Number" and
// "Contents" children give the row (a missing one leaves the default: "",
// 0, no bytes); other children are ignored. An empty column gives no rows.
// XMLParseError when the text is not well-formed, NotANumeral or
// NumeralTooLarge for a number that is not a 32-bit decimal numeral.
void ReadDatabaseFields(ConstData fieldsXML, std::vector<DatabaseField>& fields);
std::vector<DatabaseField> ReadObjectFields(ConstData fieldsXML);

// A name or contents that an XML document cannot carry: bytes that are not
// UTF-8, or characters XML 1.0 forbids (NUL and the other control characters
// but tab, line feed and carriage return).
class FieldNotStorableAsXML : public ExceptionPL {
public:
    FieldNotStorableAsXML(const std::string& fieldName, std::uint32_t number);
};

// The Fields column of a list of rows, as above. Reading it back gives the
// same rows (carriage returns are written as character references so that
// they survive). FieldNotStorableAsXML when a row cannot be written.
std::string SerializeObjectFields(const std::vector<DatabaseField>& fields);

// Whether bytes are UTF-8 text made only of characters XML 1.0 allows.
bool IsStorableXMLText(ConstData text);
