#include "ReportIngest/Queries/ObjectFields.h"

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/XML/XMLTreeParser.h"

namespace {

// The text of the last child of that name, or null.
const std::string* LastChildText(const XMLNode& parent, ConstData name) {
    const std::string* text = nullptr;
    for (const XMLNode* child : parent.FindChildren(name)) text = &child->GetText();
    return text;
}

}  // namespace

std::vector<ObjectField> ReadObjectFields(ConstData fieldsColumn) {
    std::vector<ObjectField> fields;
    if (fieldsColumn.size() == 0) return fields;
    const std::unique_ptr<XMLNode> root = ParseXMLTree(fieldsColumn);
    for (const XMLNode* element : root->FindChildren("Fields")) {
        ObjectField field;
        if (const std::string* name = LastChildText(*element, "Name")) field.Name = *name;
        if (const std::string* number = LastChildText(*element, "Number")) {
            field.Number = static_cast<std::int32_t>(ParseUInt32Numeral(ConstData(*number)));
        }
        if (const std::string* contents = LastChildText(*element, "Contents")) field.Contents = *contents;
        fields.push_back(std::move(field));
    }
    return fields;
}
