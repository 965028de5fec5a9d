#pragma once
// Where uploads live. For an upload without a web name the hash folder is the
// upload buffer directory's folder named by the hash type ("sha1"); for one
// with a web name it is the server root's "Uploads" folder. Inside it:
//   _<hash value>                  the partial file while ranges arrive
//   <hash value>                   a complete upload for the upload manager
//   <hash value>\<web name>        a published upload
//   dir<hash value>                the folder an upload is unpacked into
//   <n mod count>\<n>              the folder of computer n

#include <cstdint>

#include "Sharewell/Base/Stringy.h"
#include "Sharewell/Files/FileLocation.h"

// The folder of published uploads below the server root.
inline constexpr const char* kPublishedUploadsFolder = "Uploads";

// The hash folder, created when missing (for the first kind, the buffer
// directory too).
FileLocation GetUploadDirectory(const Stringy& hashType, const Stringy& webName);

FileLocation GetPartialUploadPath(const FileLocation& hashFolder, const Stringy& hashValue);

// The file's size; 0 when it does not exist.
std::uint64_t GetFileSizeOrZero(const FileLocation& path);

// The folder of one computer below the hash folder, both levels created when
// missing.
FileLocation GetComputerFolder(std::uint32_t computerNumber, const FileLocation& hashFolder);
