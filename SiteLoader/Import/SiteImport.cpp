#include "SiteLoader/Import/SiteImport.h"

#include <filesystem>

#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Log/LogStream.h"
#include "SiteLoader/Gather/SiteGather.h"
#include "SiteLoader/Import/SiteContentSQL.h"
#include "SiteLoader/Import/SiteImportInternal.h"

bool IsPatchelDigestFileName(const std::string& fileName) {
    if (fileName.size() < 4) return false;
    std::string extension = fileName.substr(fileName.size() - 4);
    for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension == ".pxf";
}

void ImportSiteVersion(DatabaseConnection& connection, SiteID siteID, const std::string& siteName,
                       std::uint32_t version, const FileLocation& gatherFolder,
                       const std::function<bool()>& isStopRequested, const SiteDigestReader& readDigest) {
    const std::string decorated = FormatDecoratedSiteName(ConstData(siteName), version);
    const SiteFolder folder(gatherFolder, siteName);
    ClearSiteContent(connection, decorated);
    CreateActionSiteRoot(connection, decorated);
    CreateSiteFile(connection, decorated, "__currentFileList", folder.currentList);
    for (const auto& entry : std::filesystem::directory_iterator(folder.currentData.GetSystemPath())) {
        if (isStopRequested()) throw UserCancelled();
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() || name.empty() || name[0] == '.') continue;
        LogStream("debug") << "Importing \"" << name << "\"";
        const FileLocation file = FileLocation::FileLocationJoin(folder.currentData, name.c_str());
        CreateSiteFile(connection, decorated, name, file);
        if (IsPatchelDigestFileName(name)) readDigest(connection, file, name, decorated);
    }
    UpdateSiteVersion(connection, siteID, version);
}
