/*
 * Packs, unpacks and inspects compressed files, reporting failures as text and a return value of
 * 1. Packing and unpacking take the same path: refuse if both names mean one file, open the input
 * before the output is touched, copy, close the output, and delete it if anything failed after
 * that point. Info reads the payload into a scratch buffer just to measure and check it. The
 * describing functions rethrow the exception in flight to pick their words, so they depend on
 * being called from a catch block.
 */
#include "Tools/FileInspector/FileCommands.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Sharewell/Compressed/CompressedFileReader.h"
#include "Sharewell/Compressed/CompressedFileWriter.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Files/FileReader.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/SystemError/MessageTable.h"

namespace {

constexpr std::size_t kChunkSize = 65536;

std::string Hex32(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// Two names of one file would make the writer empty its own input.
bool SameFile(const std::string& a, const std::string& b) {
    // With an error code, equivalent returns false instead of throwing when it cannot compare.
    // That is the usual case of an output that does not exist yet; a missing input is reported
    // later, when it is opened.
    std::error_code ignored;
    return std::filesystem::equivalent(a, b, ignored);
}

// The reader's complaint about the payload, in words.
std::string DescribePayloadFailure() {
    try {
        // Rethrows the current exception so that its type can be matched here. With no exception
        // in flight this would end the process through std::terminate.
        throw;
    } catch (const UnexpectedEndOfCompressedFile&) {
        return "the compressed data ends early (the file is cut short)";
    } catch (const UntrustedByteLimitExceeded& error) {
        return error.what();
    } catch (const FormatError&) {
        return "the compressed data is damaged or followed by extra bytes";
    } catch (...) {
        // The same exception is still in flight here, so DescribeFailure can rethrow it once more.
        // A missing file, for example, gets its wording there.
        return DescribeFailure();
    }
}

// Copies the whole payload; returns what went wrong with it, or "" when it
// was read to its end and its checksum matches. Write errors pass on.
std::string CopyPayload(CompressedFileReader& reader, FileWriter& writer) {
    std::vector<char> buffer(kChunkSize);
    for (;;) {
        std::size_t count = 0;
        // Only the reading is inside the try. A failed Write therefore reaches the caller's catch
        // and is reported against the output, while a failed read comes back as text about the
        // input.
        try {
            if (!reader.HasMore()) break;
            count = reader.ReadSome(MutableData(buffer.data(), buffer.size()));
        } catch (...) {
            return DescribePayloadFailure() + " after " + std::to_string(reader.GetBytesRead()) + " payload bytes";
        }
        writer.Write(ConstData(buffer.data(), count));
    }
    // Asked only after the loop has read the payload to its end. All bytes are in the output by
    // then, so a mismatch obliges the caller to discard the file.
    if (!reader.ChecksumMatches()) {
        return "checksum mismatch: stored " + Hex32(reader.GetStoredChecksum()) + ", computed " +
               Hex32(reader.GetComputedChecksum()) + " over " + std::to_string(reader.GetBytesRead()) +
               " payload bytes";
    }
    return "";
}

// Catches its own failures, so a cleanup that does not work adds a second message but neither
// hides the first one nor changes the exit code.
void RemovePartialOutput(const std::string& output, std::ostream& err) {
    try {
        DeleteFileOrDirectoryIfPresent(FileLocation(output));
    } catch (...) {
        err << "vntfile: cannot remove the partial output " << output << ": " << DescribeFailure() << "\n";
    }
}

constexpr const char* kNotCompressed = "not a compressed file (it starts with neither \"##SC001\" nor \"##SN001\")";

}  // namespace

std::string DescribeFailure() {
    try {
        throw;
    } catch (const FileIOError& error) {
        std::string text = DescribeFileError();
        // A nonzero code is appended as " (code N: message)", or as " (code N)" when the system
        // has no text for it. A zero code adds nothing.
        if (error.GetCode() != 0) {
            const std::optional<std::string> message = WindowsPlatform::SystemMessageText(error.GetCode());
            text += " (code " + std::to_string(error.GetCode()) + (message ? ": " + *message : "") + ")";
        }
        return text;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown failure";
    }
}

int PackFile(const std::string& input, const std::string& output, PackMode mode, std::ostream& out, std::ostream& err) {
    if (SameFile(input, output)) {
        err << "vntfile: " << input << " and " << output << " are the same file\n";
        return 1;
    }
    // The input is opened in a try of its own, ahead of the output. If it cannot be read, the
    // function returns without touching or removing a file that already has the output's name.
    FileReadingPath file;
    try {
        file.Open(FileLocation(input));
    } catch (...) {
        err << "vntfile: cannot read " << input << ": " << DescribeFailure() << "\n";
        return 1;
    }
    try {
        FileWritingPath target{FileLocation(output)};
        CompressedFileWriter writer(
            target, 0,
            mode == PackMode::Stored ? CompressedFileWriter::Mode::Stored : CompressedFileWriter::Mode::Deflated);
        FileContentMaker(file).Send(writer);
        // Closed explicitly before the success line, so that a failure Close throws lands in the
        // catch below and not after a report of success.
        target.Close();
        out << output << ": " << (mode == PackMode::Stored ? "##SN001 (stored)" : "##SC001 (deflated)") << ", "
            << writer.GetBytesReceived() << " payload bytes in " << writer.GetBytesWritten() << " bytes, checksum "
            << Hex32(writer.GetChecksum()) << "\n";
        return 0;
    } catch (...) {
        err << "vntfile: cannot pack " << input << " into " << output << ": " << DescribeFailure() << "\n";
    }
    // Reached only after a failure. The target was declared inside the try, so it has been
    // destroyed by now and no longer holds the file that is to be deleted.
    RemovePartialOutput(output, err);
    return 1;
}

int UnpackFile(const std::string& input, const std::string& output, std::ostream& out, std::ostream& err) {
    if (SameFile(input, output)) {
        err << "vntfile: " << input << " and " << output << " are the same file\n";
        return 1;
    }
    FileReadingPath file;
    // Held by pointer because it is built inside the try, where header errors are caught, but used
    // after it. It is declared after the file it reads from and so is destroyed before it.
    std::unique_ptr<CompressedFileReader> reader;
    try {
        file.Open(FileLocation(input));
        reader = std::make_unique<CompressedFileReader>(file);
    } catch (const FileStartingBytesNotRecognized&) {
        err << "vntfile: " << input << ": " << kNotCompressed << "\n";
        return 1;
    } catch (...) {
        err << "vntfile: cannot read " << input << ": " << DescribePayloadFailure() << "\n";
        return 1;
    }
    try {
        FileWritingPath target{FileLocation(output)};
        FileWriter writer(target);
        // Trouble with the payload comes back as text and trouble with the output as an exception,
        // which is how the two messages below name the right file.
        const std::string failure = CopyPayload(*reader, writer);
        target.Close();
        if (failure.empty()) {
            out << output << ": " << reader->GetBytesRead() << " bytes, checksum " << Hex32(reader->GetStoredChecksum())
                << " verified\n";
            return 0;
        }
        err << "vntfile: " << input << ": " << failure << "\n";
    } catch (...) {
        err << "vntfile: cannot write " << output << ": " << DescribeFailure() << "\n";
    }
    // A payload that fails any check leaves no output behind, so that nobody
    // mistakes half a file for the whole.
    RemovePartialOutput(output, err);
    return 1;
}

// Treats an unrecognized start as a finding and prints it to out, while a file that cannot be read
// is complained about on err; both return 1.
int ShowCompressedFileInfo(const std::string& path, std::ostream& out, std::ostream& err) {
    FileReadingPath file;
    std::unique_ptr<CompressedFileReader> reader;
    std::uint64_t size = 0;
    try {
        file.Open(FileLocation(path));
        // Taken before the reader is built, because the report on an unrecognized file shows the
        // size too.
        size = file.GetSize();
        reader = std::make_unique<CompressedFileReader>(file);
    } catch (const FileStartingBytesNotRecognized&) {
        out << "File:              " << path << "\n"
            << "Size:              " << size << " bytes\n"
            << "Format:            " << kNotCompressed << "\n";
        return 1;
    } catch (...) {
        err << "vntfile: cannot read " << path << ": " << DescribePayloadFailure() << "\n";
        return 1;
    }
    const bool deflated = reader->GetKind() == CompressedFileFormat::Kind::Deflated;
    out << "File:              " << path << "\n"
        << "Size:              " << size << " bytes\n"
        << "Format:            " << CompressedFileFormat::NameOf(reader->GetKind())
        << (deflated ? " (deflated)" : " (stored)") << "\n"
        << "Stored checksum:   " << Hex32(reader->GetStoredChecksum()) << "\n";

    std::string failure;
    // The bytes read into this buffer are dropped; reading them is what advances the reader's byte
    // count and checksum.
    std::vector<char> buffer(kChunkSize);
    try {
        while (reader->HasMore()) reader->ReadSome(MutableData(buffer.data(), buffer.size()));
    } catch (...) {
        failure = DescribePayloadFailure();
    }
    // After a failure this is the number of bytes delivered before it, otherwise the full payload
    // size.
    const std::uint64_t payload = reader->GetBytesRead();
    if (!failure.empty()) {
        out << "Computed checksum: none (the payload could not be read to its end)\n"
            << "Payload:           " << failure << ", after " << payload << " bytes\n";
        return 1;
    }
    const bool matches = reader->ChecksumMatches();
    out << "Computed checksum: " << Hex32(reader->GetComputedChecksum()) << (matches ? " (matches)" : " (MISMATCH)")
        << "\n"
        << "Payload size:      " << payload << " bytes\n";
    // An empty payload is left out because the ratio would divide by zero. A stored payload is not
    // compressed, so it has no ratio to show.
    if (deflated && payload != 0) {
        // What follows the header is the deflated data. With a 12-byte header, a file of 1012
        // bytes and a payload of 10000 give a stream of 1000 bytes, shown as 10.0%.
        const std::uint64_t stream = size - CompressedFileFormat::kHeaderSize;
        char ratio[32];
        std::snprintf(ratio, sizeof ratio, "%.1f%%",
                      100.0 * static_cast<double>(stream) / static_cast<double>(payload));
        out << "Deflated stream:   " << stream << " bytes (" << ratio << " of the payload)\n";
    }
    return matches ? 0 : 1;
}
