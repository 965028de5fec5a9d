#pragma once
// Walks over the names in one folder, for callers that collect or process
// them through a callback. Both walks list the folder (folder + "\*.*") in the
// order the file system gives, skip every name that begins with ".", call the
// handler with its context and the name, and stop at the first handler result
// that is not 0: then they write "error processing file '<name>'\n" to the
// standard error stream and return that result. They return 0 when every
// handler returned 0, and -1 when the folder cannot be listed.
//
// The two walks take their flag the opposite way round, each as its callers
// expect it. A "system file" here is an entry that is neither a directory nor
// a regular file (a device, pipe, socket or dangling link); links are looked
// through.

using FolderEntryHandler = int (*)(void* context, const char* name);

// Flag set: directories only. Flag clear: files only.
int ListFolderEntries(bool directories, const char* folder, FolderEntryHandler handler, void* context);
