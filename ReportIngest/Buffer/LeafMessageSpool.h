#pragma once
// The Results Messages of one report file's archives, kept while the file is
// read through once: an archive's checksum is known only at its end, and a
// message no sound checksum vouches for must give no rows, so the messages
// are handed on only after the file was read. Each message notes whether an
// archive around it ended with its checksum right (Vouch); a part of an
// archive found damaged is dropped alone (DropFrom). Reading them from here
// instead of decompressing the file a second time halves what a file costs.
//
// Each message keeps its first maximumMessageSize + 1 bytes (one more than a
// message may have, so its reader still finds it too long) and its length.
// The bytes stay in memory up to a bound and go to an unnamed temporary
// file beyond it, so a file's messages never take more memory than that.
// A temporary file that cannot be written or read back raises the file
// errors (DiskFullError, FileSeekError): the file is then read again later.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/DataInterfaces.h"

class LeafMessageSpool {
public:
    // keptBytes: the bytes kept of each message (0: all of them).
    explicit LeafMessageSpool(std::uint64_t keptBytes, std::size_t memoryBytes = 8u << 20);
    ~LeafMessageSpool();
    LeafMessageSpool(const LeafMessageSpool&) = delete;
    LeafMessageSpool& operator=(const LeafMessageSpool&) = delete;

    // Reads one message to its end, keeping its first keptBytes bytes.
    void Take(DataReader& message);
    std::size_t GetCount() const { return leaves_.size(); }
    // Marks the messages from `first` on as vouched for by an archive whose
    // checksum held.
    void Vouch(std::size_t first);
    bool IsVouched(std::size_t index) const { return leaves_.at(index).vouched; }
    // Forgets the messages from `first` on (their bytes stay taken).
    void DropFrom(std::size_t first);
    // The kept bytes of message `index`, in order of taking.
    std::string Read(std::size_t index) const;
    // Bytes kept in all (memory and temporary file).
    std::uint64_t GetKeptBytes() const { return memory_.size() + spilled_; }

private:
    struct Leaf {
        bool inMemory = true;
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
        bool vouched = false;
    };
    void Keep(ConstData bytes, Leaf& leaf);
    // Appends the bytes to the temporary file, for the leaf.
    void Spill(ConstData bytes, Leaf& leaf);

    std::uint64_t keptBytes_;
    std::size_t memoryBytes_;
    std::string memory_;
    std::FILE* spill_ = nullptr;
    std::uint64_t spilled_ = 0;
    std::vector<Leaf> leaves_;
};
