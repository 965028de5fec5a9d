#pragma once
// What the object queries share: reading an object row from a result, the
// column form of object versions, and the text convention. Texts are in the
// process's ANSI code page in memory and UTF-8 in the database; the query
// functions convert both ways.

#include <cstdint>
#include <optional>
#include <string>

#include "Database/Interface/ODBCBinding.h"
#include "Database/Objects/DatabaseObject.h"

// The columns of an object row in the order the queries select them:
// SiteID, ID, IsPatchel (only where `withPatchelFlag`), Version, ParentID,
// CreationTime, UserName, ContentType, Name and Fields.
struct ObjectRowColumns {
    std::int32_t SiteID = 0;
    std::int32_t ID = 0;
    bool IsPatchel = false;
    ManyVersion Version;
    std::int32_t ParentID = 0;
    ZonedTime CreationTime;
    std::string UserName;
    std::int16_t ContentType = 0;
    std::string Name;
    std::string Fields;

    // The current row of the reader.
    static ObjectRowColumns Read(ODBCColumnReader& columns, bool withPatchelFlag);
    // The object of the site named (the Fields column read into field rows;
    // its errors pass through).
    DatabaseObject MakeObject(const std::string& siteName) const;
};

// A version column's bytes (big-endian 32-bit words; empty or NULL is 0).
ManyVersion DecodeVersionColumn(const std::optional<std::string>& bytes);
// The column form: the significant components only, the zero version empty.
std::string EncodeVersionColumn(const ManyVersion& version);

// Texts between memory and the database.
std::string DatabaseText(const std::string& ansi);
std::string MemoryText(const std::string& utf8);
std::string MemoryText(const std::optional<std::string>& utf8);
