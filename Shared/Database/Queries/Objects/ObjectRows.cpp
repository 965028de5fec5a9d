#include "Database/Queries/Objects/ObjectRows.h"

#include "Database/Interface/ODBCTimeStamp.h"
#include "Database/RowVersion/RowVersionColumns.h"
#include "Sharewell/Pipeline/UTF8Text.h"

ObjectRowColumns ObjectRowColumns::Read(ODBCColumnReader& columns, bool withPatchelFlag) {
    ObjectRowColumns row;
    row.SiteID = columns.OptionalInteger().value_or(0);
    row.ID = columns.Integer();
    if (withPatchelFlag) row.IsPatchel = columns.SmallInteger() != 0;
    row.Version = DecodeVersionColumn(columns.OptionalBytes());
    row.ParentID = columns.Integer();
    row.CreationTime = ConvertFromSQLTimeStamp(columns.Timestamp());
    row.UserName = MemoryText(columns.OptionalText());
    row.ContentType = columns.SmallInteger();
    row.Name = MemoryText(columns.OptionalText());
    row.Fields = columns.OptionalBytes().value_or(std::string());
    return row;
}

DatabaseObject ObjectRowColumns::MakeObject(const std::string& siteName) const {
    const CPropertiesRow row(siteName, static_cast<std::uint32_t>(ID), IsPatchel, Version, ParentID, CreationTime,
                             UserName, static_cast<unsigned>(ContentType), Name);
    return DatabaseObject(SiteID, row, ConstData(Fields));
}

ManyVersion DecodeVersionColumn(const std::optional<std::string>& bytes) {
    if (!bytes || bytes->empty()) return ManyVersion();
    std::uint32_t components[kManyVersionColumnComponents];
    const std::size_t size = std::min(bytes->size(), kManyVersionColumnBytes);
    DecodeManyVersionColumn(components, reinterpret_cast<const unsigned char*>(bytes->data()), size);
    return ManyVersion(components, components + kManyVersionColumnComponents);
}

std::string EncodeVersionColumn(const ManyVersion& version) {
    unsigned char buffer[kManyVersionColumnBytes];
    SQLLEN count = 0;
    const auto& components = version.GetComponents();
    EncodeManyVersionColumn(components.data(), components.data() + components.size(), buffer, count);
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(count));
}

std::string DatabaseText(const std::string& ansi) { return ToUTF8Text(ConstData(ansi)); }
std::string MemoryText(const std::string& utf8) { return FromUTF8Text(ConstData(utf8)); }
std::string MemoryText(const std::optional<std::string>& utf8) { return utf8 ? MemoryText(*utf8) : std::string(); }
