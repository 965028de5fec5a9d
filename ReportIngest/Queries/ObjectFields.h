#pragma once
// The field rows of a site object as its Fields column stores them: an XML
// document whose root holds one "Fields" element per field, with the
// children "Name", "Number" and "Contents".

#include <cstdint>
#include <string>
#include <vector>

#include "Sharewell/Base/ConstData.h"

struct ObjectField {
    std::string Name;
    std::int32_t Number = 0;
    std::string Contents;
};

// The fields in stored order; where a child occurs twice the last one counts.
// An empty column gives no fields; a document that is not well-formed raises
// XMLParseError, a number that is no decimal numeral NotANumeral or
// NumeralTooLarge.
std::vector<ObjectField> ReadObjectFields(ConstData fieldsColumn);
