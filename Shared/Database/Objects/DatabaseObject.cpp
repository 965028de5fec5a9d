/*
 * Keeps a site object's field rows in a plain vector beside its columns, and works out from both
 * what kind of object it is. Setters and appenders end in AddField or overwrite a row in place,
 * and the text variants convert to UTF-8 first. Lookups scan from the front and match names
 * exactly, so the earliest of several equal rows wins; only the numbering in AppendField ignores
 * case.
 */
#include "Database/Objects/DatabaseObject.h"

#include <algorithm>
#include <cstring>

#include "Database/Objects/ObjectFieldsXML.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Pipeline/UTF8Text.h"

DatabaseObject::DatabaseObject(SiteID siteID, const CPropertiesRow& row, ConstData fieldsXML)
    : CPropertiesRow(row), SiteID_(siteID) {
    ReadDatabaseFields(fieldsXML, Fields);
}

// Does not look for an existing row of the same name and number, so duplicates are possible here.
void DatabaseObject::AddField(std::string name, std::uint32_t number, ConstData contents) {
    Fields.emplace_back(std::move(name), number, contents);
}

void DatabaseObject::AppendField(const std::string& name, ConstData contents) {
    std::uint32_t highest = 0;
    for (const DatabaseField& field : Fields) {
        if (EqualsIgnoringCase(ConstData(field.Name), ConstData(name))) highest = std::max(highest, field.Number);
    }
    // The sum is already at least 1 except when the highest number is 4294967295: it then wraps to
    // 0 and the maximum makes it 1.
    AddField(name, std::max<std::uint32_t>(highest + 1, 1), contents);
}

void DatabaseObject::SetField(const std::string& name, ConstData contents) {
    // GetText ends at the first NUL and converts to the ANSI code page, so the column can differ
    // from the bytes stored in the field row.
    if (name == "Name") SetName(DatabaseField(name, 0, contents).GetText());
    for (DatabaseField& field : Fields) {
        if (field.Number == 0 && field.Name == name) {
            field.Contents = contents.ToString();
            return;
        }
    }
    AddField(name, 0, contents);
}

void DatabaseObject::AppendFieldText(const std::string& name, ConstData text) {
    AppendField(name, ConstData(ToUTF8Text(text)));
}

void DatabaseObject::SetFieldText(const std::string& name, ConstData text) {
    SetField(name, ConstData(ToUTF8Text(text)));
}

// The pointer leads into Fields, so adding a row may leave it dangling.
const DatabaseField* DatabaseObject::FindField(const std::string& name, std::uint32_t number) const {
    for (const DatabaseField& field : Fields) {
        if (field.Number == number && field.Name == name) return &field;
    }
    return nullptr;
}

std::string DatabaseObject::GetFieldText(const std::string& name, std::uint32_t number) const {
    const DatabaseField* field = FindField(name, number);
    return field ? field->GetText() : std::string();
}

bool DatabaseObject::HasField(const std::string& name) const {
    return std::any_of(Fields.begin(), Fields.end(), [&](const DatabaseField& field) { return field.Name == name; });
}

// The order decides where tests overlap: a Patchel with ID 0 is "Patchel", not "Site". Trash is
// recognised by its ID, so content type 3 under another ID gives "".
std::string DatabaseObject::GetKindName() const {
    if (IsPatchel) return "Patchel";
    if (ID == kSiteObjectID) return "Site";
    if (ContentType == kContentTypeFile) return "File";
    if (ID == kTrashObjectID) return "Trash";
    if (ContentType == kContentTypeQuestion) return "Question";
    if (ContentType == kContentTypeQuestionSet) return "QuestionSet";
    if (ContentType == kContentTypeAction) return "Action";
    if (ContentType == kContentTypeMultipleActionGroup) return "MultipleActionGroup";
    return std::string();
}

// Only the presence of the override row counts, under any number; its contents are not read.
// GetKindName says "Question" in both cases.
bool DatabaseObject::IsQuestion() const {
    return IsContentObject() && ContentType == kContentTypeQuestion && !HasField(kPropertyOverrideFieldName);
}

bool DatabaseObject::IsPropertyOverrideQuestion() const {
    return IsContentObject() && ContentType == kContentTypeQuestion && HasField(kPropertyOverrideFieldName);
}

bool DatabaseObject::IsQuestionSet() const { return IsContentObject() && ContentType == kContentTypeQuestionSet; }

bool DatabaseObject::IsAction() const { return IsContentObject() && ContentType == kContentTypeAction; }

bool DatabaseObject::IsMultipleActionGroup() const {
    return IsContentObject() && ContentType == kContentTypeMultipleActionGroup;
}

// Field rows are compared in their stored order and with case, so the same rows in another order
// make the objects unequal.
bool DatabaseObject::operator==(const DatabaseObject& other) const {
    return IsPatchel == other.IsPatchel && ContentType == other.ContentType && ParentID == other.ParentID &&
           Version == other.Version && ID == other.ID && CreationTime == other.CreationTime &&
           UserName == other.UserName && Sitename == other.Sitename && Name == other.Name && SiteID_ == other.SiteID_ &&
           Fields == other.Fields;
}

int DiffersFromText(const char* text, ConstData bytes) {
    const std::size_t length = text ? std::strlen(text) : 0;
    if (length != bytes.size()) return 1;
    // A null text counts as length 0 and equals an empty range; testing the length first keeps
    // memcmp away from null pointers.
    return length == 0 || std::memcmp(text, bytes.begin, length) == 0 ? 0 : 1;
}
