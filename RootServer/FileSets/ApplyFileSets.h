#pragma once
// Turning file sets back into directories: a full site unpacked, a diff site
// applied to the old version of a directory.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Files/ReplacementFile.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"

class STDFileList;

// Writes every member of the file set (a compressed file) as a file of the
// destination directory, under the last component of its name, replacing a
// file of that name, with the member's time as its last-write time. Each
// file is written under a temporary name and renamed when complete. A member
// whose file cannot be written is lost and the pass goes on; a member whose
// name is not a plain file name is passed over.
//
// FormatError for a marker other than "_", a time length of 0, an end record
// not at the end of the compressed stream or a checksum mismatch; the
// stream's own errors (damaged or cut short) and time texts that do not
// parse pass through. Files written before such an error stay.
//
// With Flush::Deferred the files are not flushed one by one: for a folder
// that is thrown away, or one the caller flushes whole (FileFlushes.h).
void UnpackFileSet(const FileLocation& fileSet, const FileLocation& destination,
                   ReplacementFile::Flush flush = ReplacementFile::Flush::OnCommit);

// As UnpackFileSet, but each member goes where targets says for its name
// (the base name, a plain file name): nowhere when it gives none, to the
// first place and copied on to the others when it gives several. For
// unpacking the files a listing names straight into their folder.
void UnpackFileSetMembers(const FileLocation& fileSet,
                          const std::function<std::vector<FileLocation>(const std::string& name)>& targets,
                          ReplacementFile::Flush flush = ReplacementFile::Flush::OnCommit);

// A file a checked unpack wrote, with the SHA-1 of the bytes it holds.
struct UnpackedFile {
    FileLocation path;
    HashValue sha1;
};

// What a checked unpack wrote, and how many of the set's members it did not
// write under the name they carry: a name that is not a plain file name or
// not its own last component, one the targets gave no place, one that a
// later member of the same name replaced, one whose file could not be
// written. A set whose members were all written as named (none passed over)
// holds nothing but those files.
struct CheckedUnpack {
    std::vector<UnpackedFile> files;
    std::size_t passedOver = 0;
};

// UnpackCheckedFileSetMembers with the count of members passed over. With a
// payload limit, a set whose uncompressed bytes go past it raises
// UntrustedByteLimitExceeded as soon as they do (and leaves no file behind):
// a small set cannot make the unpack write more than the limit.
CheckedUnpack UnpackCheckedFileSet(const FileLocation& fileSet,
                                   const std::function<std::vector<FileLocation>(const std::string& name)>& targets,
                                   std::optional<std::uint64_t> payloadLimit);

// Builds the new version of a site directory from the old one and a diff
// site. A "__dif_" member is difference data applied to the old directory's
// file of that name; any other member is the new file whole. A written file
// stays only when the site file list names it with a digest equal to the
// SHA-1 of the written bytes; it then gets the listed time. Afterwards every
// listed file that is missing from the new directory and present in the old
// one with exactly the listed size is copied over with the listed time.
//
// Failures as for UnpackFileSet; malformed difference data raises
// FormatError too. A member whose old file is missing or too short, or
// whose file cannot be written, is lost and the pass goes on.
void ApplyDiffSite(const FileLocation& fileSet, const FileLocation& oldDirectory, const FileLocation& newDirectory,
                   const STDFileList& list);
