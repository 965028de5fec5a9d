#pragma once
// Maps the entries of a site's file list to files in one of the site's
// folders. The names come from signed lists but are still checked, so that
// no entry can name a file outside its folder.

#include <string>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Files/SiteFileNames.h"

class FileLocator {
public:
    virtual ~FileLocator();
    // The local path of the entry's file.
    virtual FileLocation Locate(ConstData name) const = 0;
};

// Joins checked names to a folder; BadFileNameError for any other name.
class WindowsFileLocator : public FileLocator {
public:
    explicit WindowsFileLocator(FileLocation folder) : folder_(std::move(folder)) {}
    FileLocation Locate(ConstData name) const override;
    const FileLocation& GetFolder() const { return folder_; }

private:
    FileLocation folder_;
};
