#pragma once
// Keeps a revocation-list store in a file across runs: the file is loaded
// into the store when the binding is built, and the store is written back
// when the binding is destroyed (or saved earlier), so lists that reached
// the store during the run survive a restart.
//
// The file holds the lists only (the set form of CRLSetEncoding.h); the
// supporting certificates a list was added with are not kept. It is written
// beside itself under the name with ".tmp" appended and then moved over the
// old file, so a failure or crash while writing leaves the previous file
// whole.

#include <string>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/OpenSSL/CRLStore.h"

// A store file of 4 GB or more; it is not read.
VNT_DECLARE_EXCEPTION(RevocationStoreTooLarge, DebuggableException);

class RevocationStoreFile {
public:
    // Adds the lists of the file, when it exists, to the store. A file of
    // 4 GB or more raises RevocationStoreTooLarge; a file that is not one
    // well-formed set of lists raises ReadX509_CRLStackFailed after a
    // "critical" log line, and nothing of it reaches the store. Either way
    // the file is left as it is. File errors pass out as they are.
    RevocationStoreFile(const FileLocation& location, CRLStore& store);
    RevocationStoreFile(const RevocationStoreFile&) = delete;
    RevocationStoreFile& operator=(const RevocationStoreFile&) = delete;
    // Saves; a failure is logged to "critical" and the old file stays.
    ~RevocationStoreFile();

    // Writes the store to the file when it holds lists and they differ from
    // what the file holds (as loaded or last saved). An empty store never
    // replaces a file. Failures raise the file errors; the old file stays.
    void Save();

    const FileLocation& GetLocation() const { return location_; }

private:
    void Load();

    FileLocation location_;
    CRLStore& store_;
    // The file's bytes as last read or written; empty for no file.
    std::string onDisk_;
};
