#pragma once
// Creating and deleting directories. Failures raise the FileIOError family
// with the Win32 code of the failure. The tree deletes never follow a
// symbolic link: a link inside the tree is removed and what it points to is
// left alone.

#include "Sharewell/Files/FileLocation.h"

// Creates the directory (one level, not its parents) when nothing is there;
// does nothing when a directory is there. DirectoryNotFoundError when the
// name is empty or names something else; the file error of the failure when
// the creation fails (DirectoryNotFoundError when the parent is missing).
void EnsureDirectoryExists(const FileLocation& location);
inline void CreateDirectoryOneLevel(const FileLocation& location) { EnsureDirectoryExists(location); }

// Creates a new directory; DirectoryNotFoundError when the name is empty or
// something is there already; the file error of the failure otherwise.
void CreateNewDirectory(const FileLocation& location);

// Deletes everything in the directory, recursively, then the directory.
// DirectoryNotFoundError when the location is not a directory (nothing there,
// a file, or a symbolic link); the file error of the first deletion that fails.
void DeleteDirectoryTree(const FileLocation& location);

// Deletes everything in the directory, recursively; the directory stays.
void DeleteDirectoryContents(const FileLocation& location);
