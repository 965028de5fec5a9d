#pragma once
// UploadManager: a relay's worker that passes every completed upload of its
// upload buffer directory on to its parent relay, with the same ranged
// PostFile protocol that agents use towards it.
//
// Each step either sends one chunk of the current file or, once the list is
// done, rescans the buffer directory. A file starts with a 200-byte probe at
// offset 0; the parent's answer says how much it holds, at what rate to send
// and in which chunk size, and the next chunk follows from there. A file the
// parent holds completely is deleted here. Failures back off (1 s doubling to
// 30 s) and start the file again with a probe. Partial uploads older than
// CleanupHours are deleted at a rescan.
//
// While it exists, a process-wide pointer names the manager; the upload
// receiver keeps complete uploads for it instead of unpacking them.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "RootServer/Background/BackgroundWorker.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Time/Stopwatch.h"
#include "Windows/GetPost/GetPostConnectionSettings.h"
#include "Windows/GetPost/GetStopFunctor.h"

class UploadManager : public BackgroundWorker {
public:
    // Settings of the subsection "UploadManager" of the section ("VNTRelay"
    // for the relay). The chunk file is where each chunk is staged; empty
    // means a fresh temporary file per chunk. Starts the worker at once.
    UploadManager(const char* section, bool startPaused, const FileLocation& chunkFile);
    ~UploadManager() override;

    // The parent relay's address ("http://host:port"); empty: do nothing.
    void SetParentRelayHost(const char* host);

    // One step of work; the milliseconds to wait before the next one.
    std::uint32_t DoWork() override;

    // Reads the parent's answer to a chunk: the GetPost result code, the HTTP
    // status and the captured "x-vnt-upload-result" value. Writes the outcome
    // to the Progress setting; true when the answer was understood.
    bool ProcessUploadResult(int code, int httpStatus, const char* headerValue, const std::string& fileName);

    // The state of the current file; only for the thread that runs DoWork
    // (the worker, or a caller driving a paused manager).
    std::uint64_t GetParentOffset() const { return parentOffset_; }
    std::uint32_t GetBackOff() const { return backOff_; }
    std::size_t GetFileCount() const { return files_.size(); }
    std::uint32_t GetCurrentIndex() const { return currentIndex_; }
    std::uint32_t GetParentChunkSize() const { return parentChunkSize_; }
    std::uint64_t GetParentRate() const { return parentRate_; }

private:
    std::uint32_t RescanUploadDirectory();
    std::uint32_t UploadNextChunk();
    std::string BuildChunkURL(const std::string& fileName, std::uint64_t chunk, std::uint64_t total) const;
    void CopyChunk(const FileLocation& source, const FileLocation& chunkFile, std::uint64_t chunk);
    void WriteProgress(const std::string& text) const;
    void IncreaseBackOff();
    std::string GetParentRelayHost() const;

    // Settings.
    std::string section_;
    std::uint32_t chunkSize_;
    std::uint32_t throttleKBPS_;
    FileLocation chunkFile_;
    GetPostConnectionSettings connection_;

    mutable std::mutex hostMutex_;
    std::string parentRelayHost_;

    // The files to forward, oldest first, and the current one's state.
    std::vector<FileItem> files_;
    std::uint32_t currentIndex_ = 0;
    std::uint64_t parentOffset_ = 0;
    std::uint64_t totalSize_ = 0;
    std::uint32_t parentChunkSize_ = 0;
    std::uint64_t parentRate_ = 0;
    Stopwatch fileStopwatch_;
    std::uint64_t bytesSent_ = 0;
    std::uint32_t backOff_ = 0;

    UploadManager* previous_;
};

// The manager that exists now, or null.
UploadManager* GetUploadManagerInstance();

// True when the section's ParentURL setting is empty: no manager is made then.
bool IsUploadManagerDisabled(const char* section);

// True when a manager exists and its worker has a stop or pause request.
bool ShouldInterruptUpload();

// The stop test handed to the GetPost client: ShouldInterruptUpload.
class UploadStopFunctor : public GetStopFunctor {
public:
    bool IsStopRequested() override { return ShouldInterruptUpload(); }
    bool ShouldStop() override { return ShouldInterruptUpload(); }
};
