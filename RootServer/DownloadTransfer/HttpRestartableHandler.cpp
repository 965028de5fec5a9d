#include "RootServer/DownloadTransfer/HttpRestartableHandler.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "RootServer/DownloadTransfer/DownloadErrors.h"
#include "RootServer/DownloadTransfer/DownloadHash.h"
#include "RootServer/DownloadTransfer/DownloadSettings.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Log/IgnoredFailure.h"
#include "Sharewell/Time/Clock.h"

namespace {

constexpr std::size_t kRecordSize = 40;
constexpr char kHashFileMark[] = "hash1.0";
// About 100 records, 1 MB of the file.
constexpr std::size_t kRecordsPerWrite = 4000;
// Bodies announced at this size or more write their whole pieces past the
// page cache; smaller ones stay in it for the agents that fetch them next.
constexpr std::uint64_t kDirectWritesFrom = 16 * 1048576;

FileLocation Join(const FileLocation& folder, const std::string& name) {
    return FileLocation::FileLocationJoin(folder, name.c_str());
}

bool Exists(const FileLocation& location) {
    FileItem item;
    return item.Find(location);
}

// The header record of a hash file: the mark, then blanks.
std::string HashFileHeader() {
    std::string header(kRecordSize, ' ');
    std::memcpy(header.data(), kHashFileMark, sizeof kHashFileMark - 1);
    return header;
}

void TouchLastWriteTime(const FileLocation& location) {
    try {
        FileItem item;
        if (!item.Find(location)) return;
        item.SetLastWriteTime(GetCurrentInstant());
        item.ApplyLastWriteTime();
    } catch (...) {
        // Only a hint for the status report.
    }
}

// Decimal digits (blanks ignored) as a 64-bit number; false for any other
// byte or an empty text.
bool ParseSize(std::string_view text, std::uint64_t& value) {
    value = 0;
    bool digit = false;
    for (char c : text) {
        if (c == ' ') continue;
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        digit = true;
    }
    return digit;
}

bool DeclaredSizeDiffers(const DownloadItem& item, std::uint64_t size) {
    if (item.size.empty()) return false;
    std::uint64_t declared = 0;
    return !ParseSize(item.size, declared) || declared != size;
}

// "bytes", blanks or tabs, then first "-" last "/" total, digits only.
bool ParseContentRange(std::string_view value, std::uint64_t& first, std::uint64_t& last, std::uint64_t& total) {
    if (value.substr(0, 5) != "bytes") return false;
    value.remove_prefix(5);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    const auto number = [&value](std::uint64_t& out, char end) {
        std::size_t i = 0;
        out = 0;
        while (i < value.size() && value[i] >= '0' && value[i] <= '9') out = out * 10 + (value[i++] - '0');
        if (i == 0) return false;
        if (end != 0) {
            if (i >= value.size() || value[i] != end) return false;
            ++i;
        } else if (i != value.size()) {
            return false;
        }
        value.remove_prefix(i);
        return true;
    };
    return number(first, '-') && number(last, '/') && number(total, 0);
}

}  // namespace

HttpRestartableHandler::HttpRestartableHandler() : digests_(kResumeBlockSize) {}

HttpRestartableHandler::~HttpRestartableHandler() {
    CloseFiles();
    if (pendingFile_.IsOpen()) pendingFile_.Close();
}

void HttpRestartableHandler::SetPendingFile(const FileLocation& pending) {
    if (pendingFile_.IsOpen() && pending.GetSystemPath() != pendingPath_.GetSystemPath()) pendingFile_.Close();
    pendingPath_ = pending;
}

void HttpRestartableHandler::Setup(DownloadItem& item, const std::string& url, const FileLocation& jobDirectory,
                                   int index, const DownloadThrottle& throttle) {
    url_ = url;
    userAgent_ = kDownloadEngineUserAgent;
    item_ = &item;
    jobDirectory_ = jobDirectory;
    index_ = index;
    status_ = 0;
    contentLength_ = 0;
    contentLengthKnown_ = false;
    headersDone_ = false;
    bytes_ = 0;
    announcedSize_ = 0;
    pendingWritten_ = false;
    complete_ = false;
    throttle_ = throttle;
    const std::string n = std::to_string(index);
    targetPath_ = Join(jobDirectory, n);
    hashPath_ = Join(jobDirectory, n + "_hash");
    tmpPath_ = Join(jobDirectory, n + "_tmp");
    CloseFiles();
}

std::uint32_t HttpRestartableHandler::VerifiedBlocks() {
    try {
        FileReadingPath hashes(hashPath_);
        FileReadingPath tmp(tmpPath_);
        std::array<char, kRecordSize> record{};
        if (hashes.ReadAt(0, MutableData(record.data(), record.size())) != kRecordSize ||
            std::memcmp(record.data(), kHashFileMark, sizeof kHashFileMark - 1) != 0)
            return 0;
        std::string block(kResumeBlockSize, '\0');
        std::uint32_t blocks = 0;
        for (;; ++blocks) {
            const std::uint64_t at = kRecordSize * (blocks + 1ULL);
            if (hashes.ReadAt(at, MutableData(record.data(), record.size())) != kRecordSize) break;
            if (tmp.ReadAt(blocks * kResumeBlockSize, MutableData(block.data(), block.size())) != kResumeBlockSize)
                break;
            const std::string digest = ComputeHash(ConstData(block), GetSHA1Digest()).ToHex();
            if (std::memcmp(digest.data(), record.data(), kRecordSize) != 0) break;
        }
        // A partial file that is exactly its verified blocks may be the whole
        // file: the last block is fetched again, so that the resume offset
        // always lies inside the file the server holds.
        if (blocks > 0 && tmp.GetSize() == blocks * kResumeBlockSize) --blocks;
        return blocks;
    } catch (...) {
        return 0;
    }
}

bool HttpRestartableHandler::PrepareTarget() {
    bytes_ = 0;
    FileItem target;
    if (target.Find(targetPath_)) {
        try {
            DeleteFileOrDirectoryIfPresent(hashPath_);
            DeleteFileOrDirectoryIfPresent(tmpPath_);
        } catch (const FileIOError&) {
            LogIgnoredFailure("Could not delete the partial download " + tmpPath_.GetSystemPath() +
                              " or its hash file");
        }
        const std::uint64_t size = target.GetSize();
        WritePendingSize(static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(size >> 32));
        return false;
    }
    resumePlanned_ = false;
    const bool tmpExists = Exists(tmpPath_);
    if (tmpExists && Exists(hashPath_)) {
        TouchLastWriteTime(tmpPath_);
        const std::uint32_t blocks = VerifiedBlocks();
        if (blocks > 0) {
            bytes_ = blocks * kResumeBlockSize;
            resumePlanned_ = true;
            return true;
        }
    }
    try {
        DeleteFileOrDirectoryIfPresent(hashPath_);
        if (tmpExists) {
            TouchLastWriteTime(tmpPath_);
        } else {
            // Kept open for the body, which begins with this empty file.
            if (tmpFile_.IsOpen()) tmpFile_.Close();
            tmpFile_.OpenAlways(tmpPath_);
            tmpPrepared_ = true;
        }
    } catch (...) {
        // The transfer creates what it needs when the body begins.
    }
    return true;
}

void HttpRestartableHandler::CloseFiles() {
    if (tmpFile_.IsOpen() && bodyOpen_) {
        try {
            WritePiece(true);  // a broken-off transfer keeps every byte it received
        } catch (...) {
            // Bytes not written are fetched again by the next attempt.
        }
    }
    piece_.reset();
    if (bodyOpen_) {
        try {
            digests_.Wait();
            TakeBlockRecords();
            WritePendingRecords();
        } catch (...) {
            // A record missing from the hash file only makes a resumed
            // transfer start at an earlier block.
        }
        bodyOpen_ = false;
    }
    if (hashFile_.IsOpen()) hashFile_.Close();
    pendingRecords_.clear();
    directTmp_.Close();
    directTried_ = false;
    tmpPrepared_ = false;
    if (tmpFile_.IsOpen()) tmpFile_.Close();
}

void HttpRestartableHandler::WritePendingSize(std::uint32_t low, std::uint32_t high) {
    if (pendingWritten_) return;
    pendingWritten_ = true;
    if (pendingPath_.IsEmpty()) return;
    try {
        const std::uint32_t value = high != 0 ? 0xFFFFFFFFu : low;
        const char bytes[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                               static_cast<char>((value >> 16) & 0xFF), static_cast<char>((value >> 24) & 0xFF)};
        if (!pendingFile_.IsOpen()) pendingFile_.OpenAlways(pendingPath_);
        pendingFile_.WriteAt(4ULL * static_cast<std::uint64_t>(index_ - 1), ConstData(bytes, 4));
    } catch (...) {
        // The size only feeds the status reports.
    }
}

void HttpRestartableHandler::WriteRequestHeaders(std::string& request) {
    HttpHandler::WriteRequestHeaders(request);
    request += "Range:bytes=" + std::to_string(bytes_) + "-\r\n";
    if (throttle_.limitBytesPerSecond != 0) {
        request += "x-vnt-download-bytespersecond:" + std::to_string(throttle_.limitBytesPerSecond) + "\r\n";
        if (!throttle_.throttleGroup.empty())
            request += "x-vnt-download-throttlegroup:" + throttle_.throttleGroup + "\r\n";
    }
    if (throttle_.dynamicEnabled) {
        request += "x-vnt-dynamic-enabled: 1\r\n";
        request += "x-vnt-dynamic-maxbytespersecond:" + std::to_string(throttle_.dynamicMax) + "\r\n";
        request += "x-vnt-dynamic-minbytespersecond:" + std::to_string(throttle_.dynamicMin) + "\r\n";
        request += "x-vnt-dynamic-percentage:" + std::to_string(throttle_.dynamicPercentage) + "\r\n";
    }
}

void HttpRestartableHandler::HandleResponseHeaders(const char* head) {
    if (status_ < 200 || status_ > 299) throw HttpRestartableBadHttpStatus();
    const ConstData range = FindHeaderValue(head, "content-range:");
    std::uint64_t size = 0;
    if (!range.empty()) {
        std::uint64_t first = 0;
        std::uint64_t last = 0;
        std::uint64_t total = 0;
        if (!ParseContentRange(range.view(), first, last, total) || total != last + 1)
            throw HttpRestartableBadRangeSpecifier();
        if (DeclaredSizeDiffers(*item_, total)) throw HttpRestartableSizeMismatch();
        if (first != bytes_) throw HttpRestartableBadRangeSpecifier();
        size = total;
    } else {
        bytes_ = 0;
        if (contentLengthKnown_) {
            const std::uint64_t length = static_cast<std::uint64_t>(contentLength_ < 0 ? 0 : contentLength_);
            if (DeclaredSizeDiffers(*item_, length)) throw HttpRestartableSizeMismatch();
            size = length;
        }
    }
    announcedSize_ = size;
    WritePendingSize(static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(size >> 32));
    SetSendBackChannel(!FindHeaderValue(head, "x-vnt-sendbackchannel:").empty());
}

void HttpRestartableHandler::BeginBody() {
    // The empty partial file PrepareTarget made is still open; anything
    // else an earlier body left is closed first.
    const bool prepared = tmpPrepared_ && tmpFile_.IsOpen() && !bodyOpen_ && bytes_ == 0;
    tmpPrepared_ = false;
    if (!prepared) CloseFiles();
    if (bytes_ != 0) {
        const std::uint64_t blocks = bytes_ / kResumeBlockSize;
        hashFile_.Open(hashPath_);
        hashFile_.SetSize(kRecordSize * (blocks + 1));
        hashWriter_.Attach(hashFile_, kRecordSize * (blocks + 1));
        tmpFile_.Open(tmpPath_);
        tmpFile_.SetSize(bytes_);
        tmpWriter_.Attach(tmpFile_, bytes_);
    } else {
        // The hash file is made when its first record is written: a body
        // with no complete block leaves none, and without one a later
        // attempt starts afresh as it would from a file of no records. The
        // records of a resume the server did not grant go now.
        if (resumePlanned_) DeleteFileOrDirectoryIfPresent(hashPath_);
        // Emptied by making the file anew, never by truncating it: ext4
        // writes a file truncated to nothing back to the disk when it is
        // closed, which would hold up the end of every transfer for no gain
        // (nothing here is flushed). The empty partial file PrepareTarget
        // left is used as it is.
        if (!prepared) tmpFile_.OpenAlways(tmpPath_);
        if (tmpFile_.GetSize() != 0) {
            tmpFile_.Close();
            DeleteFileOrDirectoryIfPresent(tmpPath_);
            tmpFile_.Create(tmpPath_);
        }
        tmpWriter_.Attach(tmpFile_, 0);
    }
    bodyOpen_ = true;
    ReserveRestOfFile();
    StartDigests();
}

void HttpRestartableHandler::StartDigests() {
    const EVP_MD* digest = nullptr;
    if (!item_->hashValue.empty() && item_->hashValue != "null") digest = FindDownloadDigest(item_->hashAlgorithm);
    digests_.Begin(bytes_, digest, [this](const RestartableBodyDigests::Piece& piece) { WriteToFile(piece); });
    if (!digest || bytes_ == 0) return;
    // The bytes kept from before go into the whole file's digest, so that a
    // finished transfer is checked without reading the file again.
    try {
        FileReadingPath kept(tmpPath_);
        std::string buffer(1 << 20, '\0');
        for (std::uint64_t at = 0; at < bytes_;) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), bytes_ - at));
            if (kept.ReadAt(at, MutableData(buffer.data(), want)) != want) {
                digests_.DropFileDigest();
                return;
            }
            digests_.AddEarlierBytes(ConstData(buffer.data(), want));
            at += want;
        }
    } catch (...) {
        digests_.DropFileDigest();  // the finished file is read and digested instead
    }
}

void HttpRestartableHandler::ReserveRestOfFile() {
    // A body that fits in one piece is written in one write anyway.
    if (announcedSize_ <= bytes_ + RestartableBodyDigests::Piece::kCapacity) return;
    const std::uint64_t rest = announcedSize_ - bytes_;
    // Only when it takes at most half the free space: an announced size is
    // the server's word, and the transfer must not fill the disk before the
    // bytes come.
    struct statvfs space {};
    if (::fstatvfs(tmpFile_.GetHandle(), &space) != 0) return;
    const std::uint64_t available = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
    if (rest > available / 2) return;
    // Blocks allocated ahead, the size kept: writing into them costs a third
    // of allocating block by block as the bytes come, and the size still
    // says how many bytes arrived. Where the file system cannot, the writes
    // allocate as before.
    (void)::fallocate(tmpFile_.GetHandle(), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(bytes_), static_cast<off_t>(rest));
}

void HttpRestartableHandler::TakeBlockRecords() {
    pendingRecords_ += digests_.TakeRecords();
    if (pendingRecords_.size() >= kRecordsPerWrite) WritePendingRecords();
}

void HttpRestartableHandler::WritePendingRecords() {
    if (pendingRecords_.empty()) return;
    if (!hashFile_.IsOpen()) {
        hashFile_.Create(hashPath_);
        hashWriter_.Attach(hashFile_, 0);
        hashWriter_.Write(ConstData(HashFileHeader()));
    }
    hashWriter_.Write(ConstData(pendingRecords_));
    pendingRecords_.clear();
}

void HttpRestartableHandler::WritePiece(bool last) {
    if (!piece_ || piece_->length == 0) return;
    // The digests' write lane writes it; its records come out only after.
    if (last)
        digests_.AddLast(std::move(piece_));
    else
        digests_.Add(std::move(piece_));
    TakeBlockRecords();
}

void HttpRestartableHandler::WriteToFile(const RestartableBodyDigests::Piece& piece) {
    if (WritePieceDirectly(piece)) return;
    tmpWriter_.SetPosition(piece.position);
    tmpWriter_.Write(ConstData(piece.bytes.get(), piece.length));
}

bool HttpRestartableHandler::WritePieceDirectly(const RestartableBodyDigests::Piece& piece) {
    using Piece = RestartableBodyDigests::Piece;
    std::uint64_t at = piece.position;
    if (announcedSize_ < kDirectWritesFrom || piece.length != Piece::kCapacity || at % Piece::kAlignment != 0)
        return false;
    if (!directTried_) {
        directTried_ = true;
        directTmp_.Reset(::open(tmpPath_.GetSystemPath().c_str(), O_WRONLY | O_DIRECT | O_CLOEXEC));
    }
    if (!directTmp_.IsOpen()) return false;
    const char* data = piece.bytes.get();
    std::size_t left = piece.length;
    while (left > 0) {
        const ssize_t written = ::pwrite(directTmp_.Get(), data, left, static_cast<off_t>(at));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0 || static_cast<std::size_t>(written) % Piece::kAlignment != 0) {
            // The usual write takes the whole piece again (and reports a
            // real failure); this body writes no more past the page cache.
            directTmp_.Close();
            return false;
        }
        data += written;
        at += static_cast<std::uint64_t>(written);
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

void HttpRestartableHandler::ReceiveBody(const char* data, std::size_t length) {
    using Piece = RestartableBodyDigests::Piece;
    while (length > 0) {
        if (!piece_) {
            digests_.RethrowWriteFailure();
            piece_ = digests_.TakeEmptyPiece();
            piece_->position = bytes_;
        }
        const std::size_t taken = std::min(length, Piece::kCapacity - piece_->length);
        std::memcpy(piece_->bytes.get() + piece_->length, data, taken);
        piece_->length += taken;
        bytes_ += taken;
        data += taken;
        length -= taken;
        if (piece_->length == Piece::kCapacity) WritePiece(false);
    }
}

void HttpRestartableHandler::EndBody() {
    complete_ = true;
    if (!bodyOpen_ || !tmpFile_.IsOpen()) {
        CloseFiles();
        throw HttpRestartableBadContent();
    }
    WritePiece(true);
    digests_.Wait();
    digests_.RethrowWriteFailure();
    directTmp_.Close();
    tmpFile_.Close();
    // The body is whole: records not yet written are not needed any more.
    bodyOpen_ = false;
    pendingRecords_.clear();
    const HashValue fileDigest = digests_.TakeFileDigest();
    if (!item_->hashValue.empty() && item_->hashValue != "null") {
        const EVP_MD* digest = FindDownloadDigest(item_->hashAlgorithm);
        const std::string actual = !digest                 ? std::string()
                                   : !fileDigest.IsEmpty() ? fileDigest.ToHex()
                                                           : ComputeFileDigestText(tmpPath_, digest);
        const bool matches = digest && HashTextsEqual(actual, item_->hashValue);
        if (!matches) {
            // A file that fails its hash is never resumed: the next source
            // starts afresh.
            hashFile_.Close();
            DeleteFileOrDirectoryIfPresent(tmpPath_);
            DeleteFileOrDirectoryIfPresent(hashPath_);
            throw HttpRestartableHashMismatch();
        }
    }
    MoveFileReplacing(tmpPath_, targetPath_);
    if (hashFile_.IsOpen()) {
        hashFile_.Close();
        DeleteFileOrDirectoryIfPresent(hashPath_);
    }
}

void HttpRestartableHandler::CheckAbort() {
    if (cancelRequested_) throw HttpHandlerCANCEL();
    if (killRequested_) throw HttpHandlerKilled();
}
