/*
 * Writes new content to a uniquely named file beside the target and moves it over the target at
 * commit.
 */
#include "RootServer/Files/ReplacementFile.h"

#include <sys/stat.h>

#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/UniqueNames.h"

ReplacementFile::ReplacementFile(const FileLocation& target) : target_(target) {
    CreateUniqueFile(target.GetDirectory(), "__temporary", temporary_).Close();
    file_.Open(temporary_);
}

ReplacementFile::~ReplacementFile() {
    if (committed_) return;
    try {
        file_.Close();
    } catch (...) {}
    try {
        DeleteFileOrDirectoryIfPresent(temporary_);
    } catch (...) {}
}

// committed_ is set last, so when a step throws, the destructor still tries to delete the
// temporary file. The fchmod needs the open handle and so comes before the close.
void ReplacementFile::Commit() {
    file_.Flush();
    ::fchmod(file_.GetHandle(), 0644);
    file_.Close();
    MoveFileReplacing(temporary_, target_);
    committed_ = true;
}
