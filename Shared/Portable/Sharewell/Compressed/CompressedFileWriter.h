#pragma once
// CompressedFileWriter: a DataReceiver that writes what it receives as a
// compressed file (CompressedFileFormat.h). The writer starts at once: its
// construction writes the tag and a placeholder checksum; Receive deflates
// (or stores) the bytes behind them; End finishes the stream and goes back to
// write the checksum of everything received. A writer destroyed without End
// leaves a file that no reader accepts.

#include <cstdint>
#include <memory>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Compressed/CompressedFileFormat.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/Pipeline/ChecksumReceiver.h"

class ZlibFilter;

class CompressedFileWriter : public DataReceiver {
public:
    enum class Mode { Deflated, Stored };

    // Over an open file (which must outlive the writer), from a byte position.
    explicit CompressedFileWriter(FileWritingPath& file, std::uint64_t start = 0, Mode mode = Mode::Deflated);
    // Creates (or empties) the file itself.
    explicit CompressedFileWriter(const FileLocation& location, Mode mode = Mode::Deflated);
    ~CompressedFileWriter() override;
    CompressedFileWriter(const CompressedFileWriter&) = delete;
    CompressedFileWriter& operator=(const CompressedFileWriter&) = delete;

    // Starts the file again at its start position, dropping what was written.
    // The writer starts by itself, so a Begin before the first Receive
    // changes nothing.
    void Begin() override;
    void Receive(ConstData data) override;
    // Finishes the stream and writes the checksum. A second End does nothing.
    void End() override;

    // Closes a file the writer created itself (after End); the file errors on
    // failure. A writer over a caller's open file leaves it open.
    void Close() { writer_.Close(); }

    // The checksum of the bytes received so far (stored in the file at End).
    std::uint32_t GetChecksum() const { return checksum_.GetChecksum(); }
    std::uint64_t GetBytesReceived() const { return bytesReceived_; }
    // The file's bytes written so far, header included.
    std::uint64_t GetBytesWritten() const { return writer_.GetPosition() - start_; }
    bool IsEnded() const { return ended_; }

private:
    void Start();
    void WriteFilterOutput(ConstData data);

    FileWriter writer_;
    std::uint64_t start_;
    Mode mode_;
    std::unique_ptr<ZlibFilter> deflater_;
    ChecksumReceiver checksum_;
    std::uint64_t bytesReceived_ = 0;
    bool ended_ = false;
};
