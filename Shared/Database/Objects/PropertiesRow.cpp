/*
 * Builds site-object rows and keeps their limits on name length and content type. The constructor
 * that takes raw pointers turns them into values and delegates to the other, so both apply the
 * same limits. Later name changes go through the same cut, but the fields are public and a direct
 * assignment bypasses it.
 */
#include "Database/Objects/PropertiesRow.h"

#include "Database/Objects/DatabaseField.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Time/Clock.h"

namespace {

std::string CutName(std::string name) {
    // The length counts bytes, so a cut can fall inside a multi-byte character. Without the test,
    // resizing would pad shorter names with NUL bytes.
    if (name.size() > kMaximumObjectNameLength) name.resize(kMaximumObjectNameLength);
    return name;
}

}  // namespace

CPropertiesRow::CPropertiesRow(std::string sitename, std::uint32_t id, bool isPatchel,
                               const std::uint32_t* versionBegin, const std::uint32_t* versionEnd,
                               std::int32_t parentID, const ZonedTime& creationTime, const char* userName,
                               unsigned contentType, const char* name)
    : CPropertiesRow(std::move(sitename), id, isPatchel, ManyVersion(versionBegin, versionEnd), parentID, creationTime,
                     userName ? userName : "", contentType, name ? name : "") {}

CPropertiesRow::CPropertiesRow(std::string sitename, std::uint32_t id, bool isPatchel, const ManyVersion& version,
                               std::int32_t parentID, const ZonedTime& creationTime, std::string userName,
                               unsigned contentType, std::string name)
    : IsPatchel(isPatchel),
      ContentType(static_cast<std::uint8_t>(contentType & 31u)),
      ParentID(parentID),
      Version(version),
      ID(id),
      CreationTime(creationTime),
      UserName(std::move(userName)),
      Sitename(std::move(sitename)),
      Name(CutName(std::move(name))) {}

CPropertiesRow CPropertiesRow::MakeSiteObjectRow(std::string sitename, std::uint32_t id, bool isPatchel) {
    CPropertiesRow row;
    row.Sitename = std::move(sitename);
    row.ID = id;
    row.IsPatchel = isPatchel;
    // A default row would carry the 1970 creation time, so the current time is set here.
    row.CreationTime = ZonedTime::FromInstant(GetCurrentInstant(), 0);
    return row;
}

void CPropertiesRow::SetName(std::string name) { Name = CutName(std::move(name)); }

std::string CPropertiesRow::GetIDText() const { return FormatUnsignedDecimal(ID); }

std::size_t CPropertiesRow::GetMemoryUsage() const {
    return EstimateTextMemory(UserName) + EstimateTextMemory(Sitename) + EstimateTextMemory(Name);
}
