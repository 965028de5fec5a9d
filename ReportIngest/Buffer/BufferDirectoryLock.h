#pragma once
// One filling service per buffer directory. Two services reading the same
// report files into the same database write the same rows at once and can
// wait for each other in ways the database cannot see; so a service holds
// an exclusive lock on its buffer directory (flock on the directory itself,
// which puts no file in it and so wakes no change notification) for as long
// as it runs, and a second one is refused at start. The lock goes with the
// process, however it ends.

#include <string>

#include "Sharewell/Base/DescriptorLock.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileLocation.h"

// Another process holds the buffer directory's lock.
class BufferDirectoryInUse : public ExceptionPL {
public:
    explicit BufferDirectoryInUse(const std::string& directory);
};

// The buffer directory cannot be made (with its parents), opened or locked; the
// message says which directory and why, in the system's words.
class BufferDirectoryUnusable : public ExceptionPL {
public:
    BufferDirectoryUnusable(const std::string& directory, const std::string& cause);
};

class BufferDirectoryLock {
public:
    // Creates the directory and its parents when they are missing, then takes
    // its lock without waiting: BufferDirectoryInUse when another process
    // holds it, BufferDirectoryUnusable when the directory cannot be made,
    // opened or locked.
    explicit BufferDirectoryLock(const FileLocation& directory);
    BufferDirectoryLock(const BufferDirectoryLock&) = delete;
    BufferDirectoryLock& operator=(const BufferDirectoryLock&) = delete;

private:
    DescriptorLock lock_;
};
