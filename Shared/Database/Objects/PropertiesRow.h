#pragma once
// The columns of one site-object row, as every object query reads them.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Sharewell/Time/ZonedTime.h"
#include "Sharewell/Trust/ManyVersion.h"

// Object IDs 0 and 1 of a site: the site object itself and its trash.
inline constexpr std::uint32_t kSiteObjectID = 0;
inline constexpr std::uint32_t kTrashObjectID = 1;
// The names are at most this long; longer ones are cut.
inline constexpr std::size_t kMaximumObjectNameLength = 255;

class CPropertiesRow {
public:
    // Not a Patchel, content type 0, parent 0, version 0, ID 0, created at
    // 1970-01-01 00:00:00 +0, the three texts empty.
    CPropertiesRow() = default;
    // The version is built from the component range (zero-filled); a null
    // user name or name is empty; a name longer than 255 characters keeps
    // its first 255. The content type keeps its low five bits.
    CPropertiesRow(std::string sitename, std::uint32_t id, bool isPatchel, const std::uint32_t* versionBegin,
                   const std::uint32_t* versionEnd, std::int32_t parentID, const ZonedTime& creationTime,
                   const char* userName, unsigned contentType, const char* name);
    CPropertiesRow(std::string sitename, std::uint32_t id, bool isPatchel, const ManyVersion& version,
                   std::int32_t parentID, const ZonedTime& creationTime, std::string userName, unsigned contentType,
                   std::string name);

    // A row that stands for an object of a site: version 0, parent 0, created
    // now at offset 0, no user, content type 0, no name.
    static CPropertiesRow MakeSiteObjectRow(std::string sitename, std::uint32_t id, bool isPatchel);

    bool GetIsPatchel() const { return IsPatchel; }
    unsigned GetContentType() const { return ContentType; }
    std::int32_t GetParentID() const { return ParentID; }
    const ManyVersion& GetVersion() const { return Version; }
    std::uint32_t GetID() const { return ID; }
    const ZonedTime& GetCreationTime() const { return CreationTime; }
    std::string GetUserName() const { return UserName; }
    std::string GetSitename() const { return Sitename; }
    const std::string& GetSiteName() const { return Sitename; }
    std::string GetName() const { return Name; }

    void SetContentType(unsigned contentType) { ContentType = static_cast<std::uint8_t>(contentType & 31u); }
    // Keeps at most 255 characters.
    void SetName(std::string name);

    // The ID in unsigned decimal.
    std::string GetIDText() const;
    // An estimate of the heap bytes of the three texts (memory logging only).
    std::size_t GetMemoryUsage() const;

    bool IsPatchel = false;
    std::uint8_t ContentType = 0;  // 0 to 31
    std::int32_t ParentID = 0;
    ManyVersion Version;
    std::uint32_t ID = 0;
    ZonedTime CreationTime;
    std::string UserName;
    std::string Sitename;
    std::string Name;
};
