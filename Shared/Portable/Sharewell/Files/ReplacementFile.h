#pragma once
// A file written beside its target under a temporary name and renamed over
// the target only when complete, so that readers (and a crash) see either the
// old file or the whole new one.

#include <sys/types.h>

#include <optional>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Time/Instant.h"

// The temporary file is made in the target's folder, exclusively, under a
// name that begins with "__t" (so the walks over site folders, which pass over
// names beginning with "__", never take it for a site file), with its mode
// (0644 unless told) before a byte is written. Commit flushes it to the disk
// and renames it over the target, and flushes the folder's entries too when
// told, so that the rename itself survives a crash; a ReplacementFile
// destroyed without Commit deletes its temporary file.
//
// A file inside a folder that is itself made complete under a temporary name
// and flushed as a whole before it is renamed into place (a new site version)
// need not be flushed one by one: Deferred leaves its flush to that step.
class ReplacementFile {
public:
    enum class Flush { OnCommit, Deferred };
    struct Options {
        Flush flush = Flush::OnCommit;
        mode_t mode = 0644;
        // Commit flushes the folder's entries after the rename.
        bool flushFolder = false;
        // A fixed temporary name in place of a unique one, for a file whose
        // reader looks for it after a crash: created or emptied (a file an
        // older run left is taken over and given the mode).
        FileLocation temporary;
        // No name at all until Commit where the file system allows (else a
        // temporary name as usual): Commit links the file in under the
        // target's name (or, when the target exists, under a temporary name
        // renamed over it), and a crash or a file never committed leaves
        // nothing behind. The file stays open until Commit (Close ends the
        // writing only), so it holds a descriptor until then.
        bool unnamed = false;
    };

    explicit ReplacementFile(const FileLocation& target, Flush flush = Flush::OnCommit);
    ReplacementFile(const FileLocation& target, const Options& options);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Open for reading and writing from the start.
    FileWritingPath& GetFile() { return file_; }
    // Empty while the file has no name (Options::unnamed).
    const FileLocation& GetTemporaryPath() const { return temporary_; }
    // True when the file has no name until Commit.
    bool IsUnnamed() const { return unnamed_; }
    const FileLocation& GetTarget() const { return target_; }

    // Ends the writing but not the rename: flushes (OnCommit), gives the
    // file its last-write time when one is given, and closes it (an unnamed
    // file stays open for Commit). Commit then only renames. File errors
    // pass on.
    void Close(std::optional<Instant> lastWrite = std::nullopt);
    // Closes (unless Close did), renames and flushes the folder when told;
    // file errors pass on (and the temporary file is deleted).
    void Commit();

private:
    void CreateTemporary();
    void LinkUnnamed();

    FileLocation target_;
    FileLocation temporary_;
    FileWritingPath file_;
    Flush flush_;
    bool flushFolder_;
    bool unnamed_ = false;
    bool closed_ = false;
    bool committed_ = false;
};

// Replaces the file's contents with the bytes through a ReplacementFile, so
// that a crash leaves the old contents or the new, never a part of them; the
// new file has the mode. On a failure the old file stays.
void ReplaceFileContents(const FileLocation& location, ConstData bytes, mode_t mode = 0644);
void ReplaceFileContents(const FileLocation& location, ConstData bytes, const ReplacementFile::Options& options);

// Flushes the file system that holds the folder: every file written so far
// (the folder's whole tree included) reaches the disk, and whatever every
// other process has not written yet too, which it waits for. For work that
// writes into folders it does not track file by file; a known set of new
// files is flushed faster and alone with FileFlushes.h. File errors on
// failure.
void FlushFileSystemOf(const FileLocation& folder);

// Flushes a folder's entries (names made, renamed or removed in it).
void FlushFolderEntries(const FileLocation& folder);
