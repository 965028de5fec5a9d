#pragma once
// Storing one byte range of a ranged upload and finishing complete uploads.
//
// Each POST carries the range start..end (inclusive) of a file of a given
// total size and SHA-1. The range is appended to the partial file only when it
// starts where the partial file ends; otherwise nothing is written and the
// caller tells the uploader the size the server holds, so it resumes there.
// When the last byte has arrived the file is checked against its SHA-1 and
// then forwarded (kept for the upload manager), unpacked into its computer's
// folder (a server without parent), or published under its web name.

#include <cstdint>

#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Base/Stringy.h"
#include "Sharewell/Files/FileLocation.h"

// A range whose bytes would take the upload's folder past
// BufferDirectoryMaxSize: nothing of it is written.
class UploadBufferFull : public ExceptionPL {
public:
    UploadBufferFull() : ExceptionPL("the upload would take its folder past the buffer directory's size limit.") {}
};

// Stores the range read from the client and finishes a complete file;
// returns the size of the partial file after this POST (the total once the
// upload is complete). ExceptionPL for a lost connection, a client that sends
// more than its range, a failed SHA-1 check ("SHA1 check failed.", the
// partial file is deleted so the upload can start over), and a web name whose
// publication would replace anything but an earlier published file;
// UploadBufferFull before anything is read when the range's bytes do not fit
// within the folder's size limit (the partial file stays as it is, so the
// upload resumes there once room is made).
std::uint64_t StoreUploadedRange(ClientWriter& client, std::int64_t start, std::int64_t end, std::int64_t total,
                                 const Stringy& hashType, const Stringy& hashValue, const Stringy& webName);

// The overload test for a new upload: never for a resumed one (its partial
// file exists); otherwise the test of the upload's folder against
// BufferDirectoryMaxCount and BufferDirectoryMaxSize: the upload buffer's
// hash folder, or for a published upload the published uploads' folder with
// the files of its subfolders (each publication) counted.
bool IsUploadBufferOverloaded(const Stringy& hashType, const Stringy& hashValue, const Stringy& webName);

// Moves the files unpacked from a computer's archive into that computer's
// folder and deletes the files there that its new Index.txt does not list
// (reserved names stay). The computer is the Index.txt's unique-id. Does
// nothing without an Index.txt; every failure is swallowed.
void SyncComputerFolder(const FileLocation& unpackingFolder, const FileLocation& hashFolder);
