#include "Database/Queries/Objects/SiteFiles.h"

#include <algorithm>
#include <map>
#include <vector>

#include "Database/Cache/SiteFileList.h"
#include "Database/Interface/DatabaseQueryErrors.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCTimeStamp.h"
#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ObjectRows.h"
#include "Sharewell/Base/TextUtilities.h"
#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/Log/PerformanceScope.h"

namespace {

const char kActionSiteFiles[] =
    "select P.ID, P.Version, P.CreationTime, P.Name \n"
    "from LOCAL_OBJECT_DEFS P, BLOBFIELDS B, VERSIONS V \n"
    "where P.ID          = B.ID \n"
    "  and P.Version     = B.Version \n"
    "  and B.Sitename    = V.Sitename \n"
    "  and P.ID          = V.ID \n"
    "  and P.Version     = V.LatestVersion \n"
    "  and B.Sitename    = ? \n"
    "  and B.FieldName   = '__BLOB' \n"
    "  and B.FieldNumber = 0 \n";

const char kExternalSiteFiles[] =
    "select P.ID, ''::bytea, P.CreationTime, P.Name \n"
    "from EXTERNAL_OBJECT_DEFS P, BLOBFIELDS B \n"
    "where P.Sitename    = B.Sitename \n"
    "  and P.ID          = B.ID \n"
    "  and P.IsPatchel    = B.IsPatchel \n"
    "  and P.Sitename    = ? \n"
    "  and P.IsPatchel    = 0 \n"
    "  and B.FieldName   = '__BLOB' \n"
    "  and B.FieldNumber = 0 \n";

struct SiteFileRow {
    CPropertiesRow row;
    std::string fileName;
};

}  // namespace

SiteFileListNotSaved::SiteFileListNotSaved(const FileLocation& list)
    : ExceptionPL("The site file list " + list.str() + " could not be written.") {}

std::string SiteFileName(const std::string& objectName) {
    std::string name = ReplaceInvalidFileNameCharacters(ConstData(objectName), '_').str();
    if (name.empty() || name == "." || name == "..") return std::string();
    return name;
}

void WriteOutSiteFiles(DatabaseConnection& connection, const FileLocation& baseDirectory, const std::string& siteName) {
    PerformanceScope scope("WriteOutSiteFiles");
    EnsureDirectoryExists(baseDirectory);
    const FileLocation siteDirectory = FileLocation::FileLocationJoin(baseDirectory, ConstData(siteName));
    EnsureDirectoryExists(siteDirectory);
    const FileLocation listFile(siteDirectory.str() + ".dat");
    SiteFileList list(listFile, siteDirectory);

    std::vector<SiteFileRow> rows;
    {
        ODBCStatement statement(connection.GetODBCHandle());
        ODBCParameters parameters(statement);
        parameters.Text(DatabaseText(siteName), 128);
        statement.ExecuteDirect(siteName == kActionSiteName ? kActionSiteFiles : kExternalSiteFiles);
        ODBCColumnReader columns(statement);
        while (columns.Fetch()) {
            const auto id = static_cast<std::uint32_t>(columns.Integer());
            const ManyVersion version = DecodeVersionColumn(columns.OptionalBytes());
            const ZonedTime created = ConvertFromSQLTimeStamp(columns.Timestamp());
            std::string name = MemoryText(columns.OptionalText());
            SiteFileRow file{CPropertiesRow(siteName, id, false, version, 0, created, "", kContentTypeFile, name),
                             SiteFileName(name)};
            rows.push_back(std::move(file));
        }
    }
    std::sort(rows.begin(), rows.end(), [](const SiteFileRow& a, const SiteFileRow& b) { return a.row.ID < b.row.ID; });

    std::map<std::string, std::uint32_t> owners;
    std::vector<const SiteFileRow*> toWrite;
    for (const SiteFileRow& file : rows) {
        if (file.fileName.empty()) {
            LogStream("critical") << "The file of object " << file.row.ID << " in site " << siteName
                                  << " is not written: its name \"" << file.row.Name << "\" is no file name.";
            list.RemoveEntry(file.row.ID);
            continue;
        }
        const auto [owner, isNew] = owners.emplace(file.fileName, file.row.ID);
        if (!isNew) {
            LogStream("critical") << "The file of object " << file.row.ID << " in site " << siteName
                                  << " is not written: its name \"" << file.fileName << "\" is the file of object "
                                  << owner->second << ".";
            list.RemoveEntry(file.row.ID);
            continue;
        }
        if (!list.IsFileCurrent(file.row.ID, file.row.Version, file.row.CreationTime)) toWrite.push_back(&file);
    }
    for (const SiteFileRow* file : toWrite) {
        WriteBlobFieldToFile(connection, file->row,
                             FileLocation::FileLocationJoin(siteDirectory, ConstData(file->fileName)));
        list.AddEntry(file->row.ID, file->row.Version, file->fileName, file->row.CreationTime);
    }
    if (!list.Save()) throw SiteFileListNotSaved(listFile);
}

void WriteBlobFieldToFile(DatabaseConnection& connection, const CPropertiesRow& object, const FileLocation& file) {
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Text(DatabaseText(object.Sitename), 128);
    parameters.Integer(static_cast<std::int32_t>(object.ID));
    parameters.Bytes(EncodeVersionColumn(object.Version));
    statement.ExecuteDirect(
        "select FieldContents from BLOBFIELDS \n"
        "where Sitename    = ? \n"
        "  and ID          = ? \n"
        "  and IsPatchel    = 0 \n"
        "  and FieldName   = '__BLOB' \n"
        "  and FieldNumber = 0 \n"
        "  and Version     = ? \n");
    ODBCColumnReader columns(statement);
    if (!columns.Fetch()) throw NothingReturnedFromQuery();
    WriteBytesToFile(ConstData(columns.OptionalBytes().value_or(std::string())), file);
}
