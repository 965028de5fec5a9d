#pragma once
// The two digests of a restartable download, computed on a thread of their
// own while the receiving thread reads the socket and writes the file: the
// SHA-1 of each 10,000-byte block (the resume records) and, when the item
// declares a hash, the digest of the whole file. Each costs about as much as
// receiving and writing the bytes, so on one thread they set the pace.
//
// The receiving thread writes a piece to the file before it hands it over
// here, so a record is never made before the bytes it describes are written.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Sharewell/OpenSSL/OpenSSLHash.h"

class RestartableBodyDigests {
public:
    // blockSize: the bytes each record covers.
    explicit RestartableBodyDigests(std::uint64_t blockSize);
    ~RestartableBodyDigests();
    RestartableBodyDigests(const RestartableBodyDigests&) = delete;
    RestartableBodyDigests& operator=(const RestartableBodyDigests&) = delete;

    // Starts a body whose first byte lies at offset of the file (a multiple
    // of the block size). file: the running digest of the bytes before it,
    // null when none is wanted. Drops whatever an earlier body left.
    void Begin(std::uint64_t offset, std::unique_ptr<OpenSSLHash> file);
    // Hands over a copy of the bytes; waits while a few megabytes are still
    // to be digested.
    void Add(const char* data, std::size_t length);
    // The records (40 hexadecimal digits each) of the blocks completed so far
    // and not taken before.
    std::string TakeRecords();
    // Waits until every byte handed over is digested.
    void Wait();
    // After Wait: the whole file's digest (null when none was wanted or the
    // digest failed).
    std::unique_ptr<OpenSSLHash> TakeFileDigest();

private:
    void Run();
    void Digest(const std::string& piece);

    const std::uint64_t blockSize_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> queue_;
    std::size_t queuedBytes_ = 0;
    bool busy_ = false;
    bool stop_ = false;
    bool failed_ = false;
    std::string records_;
    // Touched by the digest thread only while it is busy.
    OpenSSLHash block_;
    std::uint64_t position_ = 0;
    std::unique_ptr<OpenSSLHash> file_;
    std::thread thread_;
};
