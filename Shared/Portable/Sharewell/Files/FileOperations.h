#pragma once
// Deleting, moving and copying single files. Failures raise the FileIOError
// family with the Win32 code of the failure. A file's read-only mark (the
// owner write bit) does not stop a delete or a move here, since the system
// does not consult it for those.

#include "Sharewell/Files/FileLocation.h"

// Deletes a file (or a symbolic link, never what it points to);
// FileNotFoundError when nothing is there or it is a directory.
void DeleteExistingFile(const FileLocation& location);

// Deletes the file, or the empty directory, at the location; nothing when
// nothing is there. A directory that is not empty raises FileIOError (145).
void DeleteFileOrDirectoryIfPresent(const FileLocation& location);

// Moves a file only when the target does not exist. FileNotFoundError for a
// missing source, FileFoundError for an existing target, FileMoveError when a
// name is empty or the move fails. Across file systems the file is copied
// (keeping its mode and times) and the source deleted.
void MoveFileNew(const FileLocation& source, const FileLocation& target);

// Moves a file, replacing an existing target file. FileNotFoundError for a
// missing source, DirectoryFoundError when the target is a directory,
// FileMoveError when a name is empty or the move fails.
void MoveFileReplacing(const FileLocation& source, const FileLocation& target);

// Copies a file (content, mode and last-write time) only when the target does
// not exist; FileCopyError otherwise, when a name is empty, or on failure.
void CopyFileNew(const FileLocation& source, const FileLocation& target);

// Copies a file over an existing target, clearing the target's read-only mark
// first; the target then has the source's mode. The copy is written beside
// the target and renamed over it, so a failed copy leaves the old target and a
// target that is a symbolic link is replaced, not written through.
// FileCopyError when a name is empty, the target is a directory, or on failure.
void CopyFileReplacing(const FileLocation& source, const FileLocation& target);
