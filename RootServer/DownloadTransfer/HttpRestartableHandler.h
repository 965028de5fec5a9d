#pragma once
// The download engine's handler: downloads one item of a job into a
// temporary file while hashing it in 10,000-byte blocks, so that a broken
// transfer resumes at the last verified block with a range request; checks
// the declared size and hash, gives the file its name only after the hash
// matched, records the item's size in the job's "pending" file and asks the
// server for throttled delivery.
//
// Files in the job folder, n the item index from 1:
//   n           the finished, verified file
//   n_tmp       the body bytes received so far (written a megabyte at a
//               time on a thread of their own, past the page cache for a
//               body of 16 MiB or more where the file system allows, the
//               rest when the transfer ends or breaks off)
//   n_hash      a 40-byte header record beginning "hash1.0", then the 40
//               lower-case hexadecimal digits of the SHA-1 of each complete
//               10,000-byte block of n_tmp, in order; made with its first
//               record, so a body shorter than a block leaves none
//   pending     one 32-bit little-endian signed value per item at byte
//               4 x (n - 1): the item's total size, -1 beyond 32 bits

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "RootServer/DownloadTransfer/DownloadItems.h"
#include "RootServer/DownloadTransfer/HttpHandler.h"
#include "RootServer/DownloadTransfer/RestartableBodyDigests.h"
#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"

// The user agent of the download engine's requests.
inline constexpr const char* kDownloadEngineUserAgent = "Vantrel VNTGather 7.0.9.110";
// The block size of the resume hashes.
inline constexpr std::uint64_t kResumeBlockSize = 10000;

struct DownloadThrottle {
    std::int32_t limitBytesPerSecond = 0;
    std::string throttleGroup;
    bool dynamicEnabled = false;
    std::int32_t dynamicMax = 0;
    std::int32_t dynamicMin = 0;
    std::int32_t dynamicPercentage = 0;
};

class HttpRestartableHandler : public HttpHandler {
public:
    HttpRestartableHandler();
    ~HttpRestartableHandler() override;

    // Binds the handler to one attempt at one item (the item must outlive
    // the attempt).
    void Setup(DownloadItem& item, const std::string& url, const FileLocation& jobDirectory, int index,
               const DownloadThrottle& throttle);
    // False when the item's file is already in place (its size recorded, the
    // partial files removed); true when a transfer is needed, with the offset
    // to resume from set: the number of leading blocks of n_tmp whose hashes
    // match n_hash, times 10,000.
    bool PrepareTarget();
    // The job's "pending" file; kept open from the first size written until
    // another file is set or the handler goes, so each item of a job writes
    // its slot without opening it again.
    void SetPendingFile(const FileLocation& pending);
    bool IsComplete() const { return complete_; }
    // Closes the two files when open.
    void CloseFiles();
    // Raised by the manager's thread; never cleared.
    void RequestCancel() { cancelRequested_ = true; }
    bool IsCancelRequested() const { return cancelRequested_; }
    // Ends the transfer at the next abort test with HttpHandlerKilled (the
    // engine's own stop of one job).
    void RequestKill() { killRequested_ = true; }
    // Records the item's total size in its "pending" slot, once per attempt.
    void WritePendingSize(std::uint32_t low, std::uint32_t high);
    // The offset the transfer resumes from.
    std::uint64_t GetResumeOffset() const { return bytes_; }

    // "User-Agent:", "Range:bytes=<offset>-" and the throttle headers.
    void WriteRequestHeaders(std::string& request) override;
    // Checks the status, the content range against the resume offset and the
    // declared size; restarts from 0 when the server sends the whole file.
    void HandleResponseHeaders(const char* head) override;
    void BeginBody() override;
    void ReceiveBody(const char* data, std::size_t length) override;
    // Verifies the whole file against the declared hash (SHA-1 or SHA-256,
    // letter case ignored) and only then moves n_tmp to n.
    void EndBody() override;
    void CheckAbort() override;

private:
    // last: the body's last piece (it ends or broke off).
    void WritePiece(bool last);
    // On the digests' write lane: a piece into n_tmp at its position.
    void WriteToFile(const RestartableBodyDigests::Piece& piece);
    // Writes a whole piece at a page-aligned offset past the page cache;
    // false when the file system will not (the piece is then written as
    // usual).
    bool WritePieceDirectly(const RestartableBodyDigests::Piece& piece);
    void ReserveRestOfFile();
    void TakeBlockRecords();
    void WritePendingRecords();
    // Starts the block records and the whole file's digest at the resume
    // offset.
    void StartDigests();
    std::uint32_t VerifiedBlocks();

    DownloadItem* item_ = nullptr;
    FileLocation targetPath_;
    FileLocation hashPath_;
    FileLocation tmpPath_;
    FileLocation jobDirectory_;
    int index_ = 0;
    std::atomic<bool> cancelRequested_{false};
    std::atomic<bool> killRequested_{false};
    std::uint64_t bytes_ = 0;
    // The total size the response announced; 0 when unknown.
    std::uint64_t announcedSize_ = 0;
    bool complete_ = false;
    // PrepareTarget found verified blocks to resume from.
    bool resumePlanned_ = false;
    // Between BeginBody and the body's end (EndBody or CloseFiles).
    bool bodyOpen_ = false;
    // tmpFile_ holds the empty partial file PrepareTarget made.
    bool tmpPrepared_ = false;
    bool pendingWritten_ = false;
    FileLocation pendingPath_;
    FileWritingPath pendingFile_;
    DownloadThrottle throttle_;
    FileWritingPath hashFile_;
    FileWriter hashWriter_;
    // Block records not yet in the hash file: written a few kilobytes at a
    // time, always after the blocks they describe.
    std::string pendingRecords_;
    FileWritingPath tmpFile_;
    FileWriter tmpWriter_;
    // n_tmp opened a second time for writes past the page cache (O_DIRECT),
    // at the first whole piece of a body announced at 16 MiB or more: a
    // large download would otherwise fill as much page cache, the copy into
    // it costing more than everything else the transfer does. Smaller files
    // stay in the page cache for the agents that fetch them next. Tried
    // once per body.
    DescriptorHandle directTmp_;
    bool directTried_ = false;
    // Body bytes received and not yet written: the file is written a
    // megabyte at a time (bytes_ counts these too).
    std::unique_ptr<RestartableBodyDigests::Piece> piece_;
    // The block records and the declared hash's digest of every byte of the
    // file (none when no hash is declared or the resumed part could not be
    // read).
    RestartableBodyDigests digests_;
};
