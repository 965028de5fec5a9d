#pragma once
// Writing the file set of one directory, and the small tables a version
// directory is described by: member times and content digests.

#include <map>
#include <string>

#include "RootServer/FileSets/TimeTable.h"
#include "Sharewell/Files/FileLocation.h"

// The two forms WriteDirectoryFileSet writes.
enum class FileSetForm {
    // The full site: the compressed file only; names beginning with "__"
    // are left out.
    FullSite,
    // A diff site: the compressed file and its uncompressed twin (the output
    // path with "u" appended), with the same records; "__dif_" members are
    // written too.
    DiffSite,
};

// Writes a record for every plain file directly in the directory, in the
// order the directory lists them (subdirectories are not entered). A file
// whose name has no time in the table is left out; a "__dif_" member takes
// the time of the file it rebuilds. Names are written without a terminating
// zero byte. Each output is written under a temporary name and renamed over
// the target once complete, so a crash leaves the old file set in place.
//
// CreateFileSetError "New file location \"%s\" in FileSet creation longer
// than maximum path length.\n" for a member path longer than 260
// characters; CreateFileSetError as well for a name longer than 255 bytes or
// a file of 4 GB or more (the record format cannot hold them). File errors
// pass through.
void WriteDirectoryFileSet(const FileLocation& directory, const FileLocation& output, const TimeTable& times,
                           FileSetForm form);

// The lower-case hexadecimal SHA-1 of the content of every plain file
// directly in the directory, by name.
std::map<std::string, std::string> MakeDigestMap(const FileLocation& directory);

// Clears the table and, when the directory holds a "__sdirlist", adds each
// listed file's name and listed time (as UTC time text); entries without a
// time are passed over.
void LoadListingTimes(const FileLocation& directory, TimeTable& times);

// The last component of a path ("\" and "/" both separate); the whole text
// when it has neither.
std::string BaseName(ConstData path);

// True for a name that can only name a file inside a folder: not empty, not
// "." or "..", without "/", "\" or a zero byte.
bool IsPlainFileName(ConstData name);

// "__" names are the site's own bookkeeping files, never site files.
bool IsBookkeepingName(ConstData name);
