#pragma once
// A site object in memory: the columns of its row, the numeric identity of
// its site and its field rows in the order they were read. Every piece of
// site content is one: a Patchel, task, baseline, analysis, retrieved
// property, action, multiple-action group, file or the site object itself.
// Copies are deep.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Database/Objects/DatabaseField.h"
#include "Database/Objects/PropertiesRow.h"
#include "Database/Objects/StoreIdentities.h"
#include "Sharewell/Base/ConstData.h"

// Content types of objects that are not Patchel messages.
enum ObjectContentType : unsigned {
    kContentTypePatchel = 0,
    kContentTypeFile = 2,
    kContentTypeTrash = 3,
    kContentTypeQuestion = 5,
    kContentTypeQuestionSet = 6,
    kContentTypeAction = 7,
    kContentTypeMultipleActionGroup = 8,
};

// Special field rows.
inline constexpr const char* kFieldCountFieldName = "__FieldCount";
inline constexpr const char* kSMIMEFieldName = "SMIME";
inline constexpr const char* kPropertyOverrideFieldName = "IsPropertyOverride";

class DatabaseObject : public CPropertiesRow {
public:
    // A default row, site 0, no fields.
    DatabaseObject() = default;
    explicit DatabaseObject(const CPropertiesRow& row, SiteID siteID = 0) : CPropertiesRow(row), SiteID_(siteID) {}
    // The row and site, with the field rows read from a Fields column
    // (ReadDatabaseFields). An empty column gives no fields.
    DatabaseObject(SiteID siteID, const CPropertiesRow& row, ConstData fieldsXML);

    // Back to a newly constructed object: default columns, site 0, no fields.
    void Clear() { *this = DatabaseObject(); }

    SiteID GetSiteID() const { return SiteID_; }
    void SetSiteID(SiteID siteID) { SiteID_ = siteID; }
    const CPropertiesRow& GetRow() const { return *this; }
    void SetRow(const CPropertiesRow& row) { static_cast<CPropertiesRow&>(*this) = row; }

    const std::vector<DatabaseField>& GetFields() const { return Fields; }
    std::vector<DatabaseField>& GetFields() { return Fields; }
    std::size_t GetFieldCount() const { return Fields.size(); }

    void AddField(std::string name, std::uint32_t number, ConstData contents);
    // A row numbered one above the highest number among the rows of that
    // name (ignoring ASCII case), and at least 1.
    void AppendField(const std::string& name, ConstData contents);
    // Replaces the contents of the first row of exactly that name with
    // number 0, or appends such a row. Setting "Name" also sets the row's
    // Name column to the contents read as UTF-8 text.
    void SetField(const std::string& name, ConstData contents);
    // The same with a text in the process's ANSI code page, stored as UTF-8.
    void AppendFieldText(const std::string& name, ConstData text);
    void SetFieldText(const std::string& name, ConstData text);

    // The text (DatabaseField::GetText) of the first row of exactly that name
    // and number; "" when there is none.
    std::string GetFieldText(const std::string& name, std::uint32_t number = 0) const;
    // The first row of exactly that name and number, or null.
    const DatabaseField* FindField(const std::string& name, std::uint32_t number = 0) const;
    // Whether a row of exactly that name exists (any number).
    bool HasField(const std::string& name) const;

    // "Patchel", "Site", "File", "Trash", "Question", "QuestionSet",
    // "Action", "MultipleActionGroup" or "" (tested in that order).
    std::string GetKindName() const;
    bool IsQuestion() const;
    bool IsPropertyOverrideQuestion() const;
    bool IsQuestionSet() const;
    bool IsAction() const;
    bool IsMultipleActionGroup() const;

    bool operator==(const DatabaseObject& other) const;

    std::vector<DatabaseField> Fields;

private:
    // The kind predicates first require an object other than the site
    // object: an ID other than 0, or a Patchel.
    bool IsContentObject() const { return ID != kSiteObjectID || IsPatchel; }

    SiteID SiteID_ = 0;
};

// Collections of objects are keyed by (ID, IsPatchel), false first.
using DatabaseObjectKey = std::pair<std::uint32_t, bool>;
using DatabaseObjectMap = std::map<DatabaseObjectKey, DatabaseObject>;
inline DatabaseObjectKey GetObjectKey(const CPropertiesRow& row) { return {row.ID, row.IsPatchel}; }

// 0 when a NUL-terminated text and a byte range have the same length and
// bytes, else 1.
int DiffersFromText(const char* text, ConstData bytes);
