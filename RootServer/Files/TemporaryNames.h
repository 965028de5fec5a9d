#pragma once
// Temporary names and files of the root server. Names are made by creating a
// new, uniquely named empty file (the prefix's first three characters, random
// hexadecimal digits and ".tmp"), which claims the name.

#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Files/FilePaths.h"

// A fresh name in the system temporary directory: the file that claimed it is
// deleted again. FileIOError (code 0) when no name can be made.
FileLocation NewTemporaryPath();

// The same in the directory that holds the path, so that a later rename into
// the path stays on one file system.
FileLocation NewTemporaryPathNear(const FileLocation& path);

// A new, uniquely named file in the system temporary directory, open for
// reading and writing and created exclusively; deleted when the object goes
// (errors ignored). Up to six names are tried; the sixth failure passes on.
class OpenTemporaryFile {
public:
    OpenTemporaryFile();
    OpenTemporaryFile(const OpenTemporaryFile&) = delete;
    OpenTemporaryFile& operator=(const OpenTemporaryFile&) = delete;
    ~OpenTemporaryFile();

    const FileLocation& GetPath() const { return path_; }
    FileWritingPath& GetFile() { return file_; }

private:
    FileLocation path_;
    FileWritingPath file_;
    bool done_ = false;
};
