#include "RootServer/Archive/ArchiveWriter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Files/FileReader.h"
#include "Sharewell/Time/TimeText.h"
#include "Sharewell/Time/ZonedTime.h"

namespace {

constexpr std::size_t kMaximumFieldLength = 255;
constexpr std::uint64_t kFileSizeLimit = 4294967295ULL;
constexpr std::size_t kContentChunk = 2048;

void WriteByte(DataReceiver& stream, std::uint8_t value) {
    const char byte = static_cast<char>(value);
    stream.Receive(ConstData(&byte, 1));
}

}  // namespace

void ArchiveWriter::AddEntry(const FileLocation& source, const char* name, Instant time) {
    const FileItem item = FileItem::FileItemAt(source);
    if (!item.IsFound()) {
        throw FileItemError(0);
    }
    const bool isDirectory = item.IsDirectory();
    const char* entryName = name != nullptr ? name : "";

    Receive(ConstData("_"));

    const std::size_t nameLength = std::strlen(entryName);
    const std::size_t fieldLength = nameLength + 1;
    if (isDirectory && (fieldLength < 2 || (entryName[nameLength - 1] != '\\' && entryName[nameLength - 1] != '/'))) {
        throw ArchiveWriterError();
    }
    if (fieldLength > kMaximumFieldLength) {
        throw ArchiveWriterError();
    }
    WriteByte(*this, static_cast<std::uint8_t>(fieldLength));
    Receive(ConstData(entryName, fieldLength));

    const std::string timeText = FormatZonedTime(ZonedTime::FromInstant(time, 0));
    if (timeText.size() > kMaximumFieldLength) {
        throw ArchiveWriterError();
    }
    WriteByte(*this, static_cast<std::uint8_t>(timeText.size()));
    Receive(ConstData(timeText));

    std::uint64_t size = 0;
    if (!isDirectory) {
        size = item.GetSize();
        if (size >= kFileSizeLimit) {
            throw ArchiveWriterError();
        }
    }
    for (int shift = 0; shift < 32; shift += 8) {
        WriteByte(*this, static_cast<std::uint8_t>(size >> shift));
    }

    if (!isDirectory) {
        FileReadingPath file(source);
        std::array<char, kContentChunk> buffer{};
        std::uint64_t position = 0;
        // Exactly the size recorded: a file that changes meanwhile must not
        // put more or fewer bytes into the stream than its record announces.
        while (position < size) {
            const std::size_t wanted =
                static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - position));
            const std::size_t count = file.ReadAt(position, MutableData(buffer.data(), wanted));
            if (count == 0) {
                throw EndOfFileError(38);
            }
            Receive(ConstData(buffer.data(), count));
            position += count;
        }
        file.Close();
    }
}

void ArchiveWriter::Finish() {
    Receive(ConstData("_"));
    WriteByte(*this, 0);
    End();
}
