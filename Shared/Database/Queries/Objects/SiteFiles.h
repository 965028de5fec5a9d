#pragma once
// Site files: the files of a site stored in BLOBFIELDS ("__BLOB", number 0,
// per object version), written out into the site's directory with a list of
// what was written (SiteFileList, D/S.dat beside D/S), so that unchanged
// files are not fetched again.

#include <string>

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Objects/DatabaseObject.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileLocation.h"

// The site file list could not be written.
class SiteFileListNotSaved : public ExceptionPL {
public:
    explicit SiteFileListNotSaved(const FileLocation& list);
};

// The file name of an object: its name with each of " * / : < > ? \ | made
// "_"; empty for a name that cannot be a file of its own ("", "." or "..").
std::string SiteFileName(const std::string& objectName);

// Writes the current files of a site into base/site (both made when
// missing), skipping files the list shows as written and unchanged, and
// saves the list. Two objects whose names give one file name do not
// overwrite each other: the lower ID keeps the name, the other is not
// written and is reported to "critical" (so is an object whose name gives no
// file name). Database and file errors, and a list that cannot be saved
// (SiteFileListNotSaved), raise; files written before stay and are written
// again next time. The caller holds the site's SiteLockTransaction.
void WriteOutSiteFiles(DatabaseConnection& connection, const FileLocation& baseDirectory, const std::string& siteName);

// The blob of one object version into the file, replacing it;
// NothingReturnedFromQuery when there is none.
void WriteBlobFieldToFile(DatabaseConnection& connection, const CPropertiesRow& object, const FileLocation& file);
