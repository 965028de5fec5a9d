#include "RootServer/Archive/ExtractArchive.h"

#include <algorithm>
#include <array>
#include <string>

#include "RootServer/Archive/ArchiveNames.h"
#include "RootServer/Files/FileTimeRules.h"
#include "Sharewell/Compressed/CompressedFileReader.h"
#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/Time/TimeParser.h"

namespace {

constexpr std::size_t kCopyChunk = 32768;

std::uint8_t ReadByte(CompressedFileReader& reader) {
    char byte = 0;
    reader.ReadExactly(MutableData(&byte, 1));
    return static_cast<std::uint8_t>(byte);
}

std::string ReadText(CompressedFileReader& reader, std::size_t length) {
    std::string text(length, '\0');
    reader.ReadExactly(MutableData(text.data(), text.size()));
    return text;
}

std::uint32_t ReadLittleEndian32(CompressedFileReader& reader) {
    std::uint32_t value = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        value |= static_cast<std::uint32_t>(ReadByte(reader)) << shift;
    }
    return value;
}

void CopyContent(CompressedFileReader& reader, const FileLocation& target, std::uint32_t size) {
    FileWritingPath file(target);
    FileWriter writer(file, 0);
    std::array<char, kCopyChunk> buffer{};
    std::uint64_t remaining = size;
    while (remaining > 0) {
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, buffer.size()));
        reader.ReadExactly(MutableData(buffer.data(), count));
        writer.Write(ConstData(buffer.data(), count));
        remaining -= count;
    }
    file.Close();
}

void SetLastWriteTime(const FileLocation& target, Instant time) {
    FileItem item = FileItem::FileItemAt(target);
    item.SetLastWriteTime(time);
    item.ApplyLastWriteTime();
}

}  // namespace

void ExtractArchive(const FileLocation& archive, const FileLocation& destination, bool limitOn, std::uint64_t limit) {
    FileReadingPath file(archive);
    CompressedFileReader reader(file);
    if (limitOn) {
        reader.SetLengthLimit(limit);
    }
    bool relativePaths = false;
    for (;;) {
        if (ReadByte(reader) != '_') {
            throw FormatError();
        }
        const std::uint8_t nameLength = ReadByte(reader);
        if (nameLength == 0) {
            reader.VerifyEnd();
            file.Close();
            return;
        }
        std::string name = ReadText(reader, nameLength);
        // The name is a NUL-terminated text: it ends at its first NUL.
        name.resize(name.find('\0') != std::string::npos ? name.find('\0') : name.size());
        std::replace(name.begin(), name.end(), '\\', '/');

        const std::uint8_t timeLength = ReadByte(reader);
        if (timeLength == 0) {
            throw FormatError();
        }
        const std::string timeText = ReadText(reader, timeLength);
        const Instant time = RoundDownToTwoSeconds(Instant::FromZonedTime(ParseZonedTime(ConstData(timeText))));
        const std::uint32_t size = ReadLittleEndian32(reader);

        const bool isDirectory = !name.empty() && name.back() == '/';
        if (isDirectory) {
            if (name == "/") {
                continue;
            }
            name.pop_back();
            if (size != 0) {
                throw FormatError();
            }
            const Stringy path = SanitizeArchivePath(Stringy(name));
            EnsureDirectoryExists(FileLocation::FileLocationJoin(destination, path.GetText()));
            relativePaths = true;
            continue;
        }
        const Stringy path = relativePaths ? SanitizeArchivePath(Stringy(name)) : ArchiveBaseName(Stringy(name));
        const FileLocation target = FileLocation::FileLocationJoin(destination, path.GetText());
        CopyContent(reader, target, size);
        SetLastWriteTime(target, time);
    }
}

void ExtractArchiveUnlimited(const FileLocation& archive, const FileLocation& destination) {
    ExtractArchive(archive, destination, false, 0);
}
