#pragma once
// The archive record stream: files and directories packed into the payload of
// one compressed file. Each entry is a record
//
//   "_"  N (1 byte)  name (N bytes, the last a NUL)  D (1 byte)  time text (D bytes)
//   S (4 bytes, least significant first)  content (S bytes)
//
// where the name is a relative path ("\" or "/" separators, a directory's name
// ending with one) and the time text is the entry's time at offset +0000. The
// stream ends with "_" and a zero byte; the compressed file's checksum covers
// it all.

#include <cstdint>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Compressed/CompressedFileWriter.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Time/Instant.h"

// An entry the writer cannot record: a directory name without a trailing
// separator or an empty one, a name of 255 bytes or more, a time text over
// 255 bytes, or a file of 4,294,967,295 bytes or more.
VNT_DECLARE_EXCEPTION(ArchiveWriterError, DebuggableException);

class ArchiveWriter : public CompressedFileWriter {
public:
    // Over an open target file, which must outlive the writer; writing starts
    // at once.
    explicit ArchiveWriter(FileWritingPath& target) : CompressedFileWriter(target) {}

    // Appends one record for the file or directory at the source path under
    // the entry name. The checks come after the bytes before them are
    // written: an entry that fails leaves a partial record, and the archive
    // must not be finished then.
    void AddEntry(const FileLocation& source, const char* name, Instant time);

    // Appends the end record and ends the compressed stream.
    void Finish();
};
