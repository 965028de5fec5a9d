#pragma once
// Flushing many files to the disk side by side, for a set of new files that
// must all be on the disk before something names them (a new site version):
// only those files, where a flush of the whole file system (syncfs) also
// waits for every other process's unwritten data on it.
//
// Each flush of a newly written file costs the file system a journal commit
// and the device a flush of its cache; flushes that run side by side share
// the commits, so a thousand small files take about as long as the file
// system's flush does while nothing else writes.

#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "Sharewell/Files/FileLocation.h"

// Flushes at most this many files at once.
inline constexpr std::size_t kSideBySideFlushes = 64;

// Flushes the files (each opened by its name, flushed and closed) side by
// side and calls flushed(index, failure) on the calling thread for each, in
// the order their flushes end, as soon as one ends, so that the caller goes
// on with a flushed file (renames it into place) while others still flush.
// failure is null when the file reached the disk, else the file error that
// kept it from it. Returns once every flush has ended and every call
// returned; an exception from flushed stops the flushes not yet started and
// passes on once the ones under way have ended.
void FlushFilesSideBySide(const std::vector<FileLocation>& files,
                          const std::function<void(std::size_t index, const std::exception_ptr& failure)>& flushed);

// As above for open files, by their descriptors.
void FlushOpenFilesSideBySide(const std::vector<int>& handles,
                              const std::function<void(std::size_t index, const std::exception_ptr& failure)>& flushed);

// Flushes every regular file directly inside the folder whose full name
// (GetSystemPath) is not in flushedAlready, side by side, then the folder's
// entries. The first file error passes on, after every flush has ended.
void FlushFolderFiles(const FileLocation& folder, const std::unordered_set<std::string>& flushedAlready = {});

// As FlushFolderFiles for the folder and every folder below it (links are
// not followed): all their files side by side, then each folder's entries.
void FlushFolderTree(const FileLocation& folder);
