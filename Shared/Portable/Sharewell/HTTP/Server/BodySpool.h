#pragma once
// Where request bodies wait until they have arrived whole. The event loop
// writes a body that is too long to hold in memory into a nameless file of
// the spool folder, and the plug-in is launched (and takes a thread and a
// slot) only once the last byte is there: a client that sends slowly holds a
// connection and some disk, never a thread.
//
// The spool takes bodies up to a size; its files hold at most a total
// between them, counted as bytes arrive, so filling it costs a client the
// bytes it sends. A body the spool will not take streams to its plug-in as
// it arrives (the plug-in launched after its first bytes), as before.
// Shared between the protocol and the channels, which give their bytes back
// when they go.

#include <cstdint>
#include <mutex>
#include <string>

#include "Sharewell/Base/DescriptorHandle.h"

class BodySpool {
public:
    // folder: "" for the system temporary directory. A limit of 0 turns the
    // spool off.
    BodySpool(std::string folder, std::uint64_t maxBodySize, std::uint64_t totalLimit);
    BodySpool(const BodySpool&) = delete;
    BodySpool& operator=(const BodySpool&) = delete;

    // Whether a body of the length is one the spool takes.
    bool Takes(std::uint64_t contentLength) const;
    // A new file that no name leads to (it goes with its last descriptor).
    // BodySpoolError when none can be made.
    DescriptorHandle CreateFile() const;
    // Counts bytes about to be written; false when they would pass the total.
    bool Reserve(std::uint64_t bytes);
    void GiveBack(std::uint64_t bytes);
    std::uint64_t GetBytesHeld() const;
    const std::string& GetFolder() const { return folder_; }

private:
    const std::string folder_;
    const std::uint64_t maxBodySize_;
    const std::uint64_t totalLimit_;
    mutable std::mutex mutex_;
    std::uint64_t held_ = 0;
};
