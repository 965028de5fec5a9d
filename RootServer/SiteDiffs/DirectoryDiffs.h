#pragma once
// A new site version's full site and its diff sites against recent archived
// versions, as the propagation server makes them:
//
//   "__fullsite"        every site file of the new version
//   "__diffsite" + N    the changed files from archived version N: new files
//                       whole, changed ones as "__dif_" + name difference data
//   "__alldiffs"        a bundle of all those diff sites, each uncompressed
//                       under its own name
//
// Differences computed for one archived version are reused for every other
// archived version whose copy of the file has the same digest, through a
// cache directory "tempDiffCache" beside the new version that lives for one
// run.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "RootServer/FileSets/TimeTable.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Trust/STDFileList.h"

// Writes "__fullsite" into the new directory and, when the first version is
// not 0, a diff site for every archived version from the last down to the
// first whose directory exists, and "__alldiffs". A diff site larger than the
// full site is deleted instead of bundled. Every failure surfaces as
// CreateFileSetError (file errors and other standard exceptions as
// "CreateFileSetError: " and their text); the run stops at the first one,
// leaving what it wrote.
void CreateFileSetAndDiffs(const FileLocation& newDirectory, const FileLocation& archiveDirectory,
                           const char* folderName, std::uint32_t firstVersion, std::uint32_t lastVersion,
                           const TimeTable& times);

// File names that needed a difference or a copy in one run; compared without
// regard to ASCII case.
class ChangedNameList {
public:
    bool Contains(const std::string& name) const;
    void Add(const std::string& name);

private:
    std::vector<std::string> names_;
};

// The differences of one run, by the digests of the old and the new file.
class DiffCache {
public:
    enum class State { Unchanged, Cached, NotCached };

    DiffCache(FileLocation cacheDirectory, const STDFileList& archivedList,
              const std::map<std::string, std::string>& newDigests);

    // CreateFileSetError when the new directory or the archived listing has
    // no file of that name.
    const std::string& GetNewDigest(const std::string& name) const;
    std::string GetArchivedDigest(const std::string& name) const;
    // Unchanged when both digests are equal; else Cached with the cache
    // file "_dif_" + archived digest + "_to_" + new digest, or NotCached.
    State Lookup(const std::string& name, FileLocation& cached) const;
    // Keeps a difference file for the digest pair (replacing one there).
    void Store(const std::string& name, const FileLocation& differenceFile) const;

private:
    FileLocation CachePath(const std::string& name) const;

    FileLocation cacheDirectory_;
    const STDFileList& archivedList_;
    const std::map<std::string, std::string>& newDigests_;
};

// The diff of one archived version's directory against the new one.
struct DiffContext {
    FileLocation oldDirectory;
    FileLocation newDirectory;
    TemporaryDirectory workingDirectory;
    ChangedNameList& changedNames;
    const DiffCache& cache;
    std::uint64_t byteTotal = 0;
    std::uint32_t fileCount = 0;
};

// Runs the whole diff into the output path (and its "u" twin): every plain
// file of the new directory is processed into the working directory, whose
// file set becomes the diff site. A diff site whose size does not pay off
// (byte total / 5120 + 2 x file count below size / 5120 + 2) is deleted.
class DiffDir {
public:
    DiffDir(DiffContext& context, const FileLocation& output, const TimeTable& times);

    void DiffDirectory();
    void DiffDirectoryFiles();
    void DiffProcessFile(const std::string& name);

private:
    DiffContext& context_;
};
