#pragma once
// The parts of ApplyFileSets that only its own file and its tests use; not for
// other production code.

#include "RootServer/FileSets/ApplyFileSets.h"

// As UnpackFileSetMembers, with the file set read once: each member is
// written under a temporary name, its SHA-1 taken from the bytes as they are
// written and its last-write time set; the files take their names only once
// the whole set has been read and every checksum of it held. A set that is
// damaged or cut short (the errors of UnpackFileSet) thus leaves no file
// behind. Every file returned is on the disk under its name: the members
// are flushed side by side (FileFlushes.h), each renamed as soon as its
// flush ends, and the folders they went to are flushed once each after the
// renames (a failure of those flushes passes on, the files staying in place).
// Returns the files written, in the order they were named (of a name that
// comes twice only the later member is written). A member whose file cannot
// be written, flushed or renamed is lost and missing from the list.
std::vector<UnpackedFile> UnpackCheckedFileSetMembers(
    const FileLocation& fileSet, const std::function<std::vector<FileLocation>(const std::string& name)>& targets);
