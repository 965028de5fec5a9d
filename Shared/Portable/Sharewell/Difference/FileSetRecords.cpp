/*
 * Reads and writes the framing of a record stream, leaving the data between headers to the caller.
 * Fields have no separators, so a reader must consume exactly the bytes each length announces; one
 * byte too many or too few and the next marker check lands on the wrong byte.
 */
#include "Sharewell/Difference/FileSetRecords.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileErrors.h"

namespace {

unsigned char ReadByte(DataReader& input) {
    char byte = 0;
    input.ReadExactly(MutableData(&byte, 1));
    // Going through unsigned char keeps a length such as 200 from turning negative.
    return static_cast<unsigned char>(byte);
}

std::string ReadText(DataReader& input, std::size_t length) {
    std::string text(length, '\0');
    input.ReadExactly(MutableData(text.data(), text.size()));
    return text;
}

void WriteByte(DataReceiver& output, unsigned value) {
    const char byte = static_cast<char>(value);
    output.Receive(ConstData(&byte, 1));
}

}  // namespace

bool ReadFileSetRecordHeader(DataReader& input, FileSetRecordHeader& header) {
    if (ReadByte(input) != '_') throw FormatError();
    const unsigned nameLength = ReadByte(input);
    // The end record leaves header as the previous call filled it.
    if (nameLength == 0) return false;
    header.name = ReadText(input, nameLength);
    // A stored "x" plus zero byte has length 2; cutting at the zero gives the name "x".
    const std::size_t zero = header.name.find('\0');
    if (zero != std::string::npos) header.name.resize(zero);
    const unsigned timeLength = ReadByte(input);
    // A throw from here on leaves the new name in header beside the old time and size.
    if (timeLength == 0) throw FormatError();
    header.timeText = ReadText(input, timeLength);
    std::uint32_t size = 0;
    // The cast comes before the shift so that the top byte, shifted by 24, stays in unsigned
    // arithmetic.
    for (unsigned shift = 0; shift < 32; shift += 8) size |= static_cast<std::uint32_t>(ReadByte(input)) << shift;
    header.size = size;
    return true;
}

void SkipFileSetData(DataReader& input, std::uint64_t count) {
    std::array<char, 4096> buffer;
    while (count > 0) {
        // The minimum is taken in 64 bits and is at most 4096, so the cast cannot cut it.
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer.size()));
        input.ReadExactly(MutableData(buffer.data(), piece));
        count -= piece;
    }
}

void WriteFileSetRecordHeader(DataReceiver& output, ConstData name, ConstData timeText, std::uint32_t size,
                              bool terminatingZero) {
    const std::size_t nameLength = name.size() + (terminatingZero ? 1 : 0);
    // All lengths are checked before the first byte goes out, so a refused header leaves no
    // partial record in the output.
    if (name.empty() || nameLength > 255 || timeText.empty() || timeText.size() > 255) throw DataOverflow();
    WriteByte(output, '_');
    WriteByte(output, static_cast<unsigned>(nameLength));
    output.Receive(name);
    if (terminatingZero) WriteByte(output, 0);
    WriteByte(output, static_cast<unsigned>(timeText.size()));
    output.Receive(timeText);
    unsigned char sizeBytes[4];
    for (unsigned index = 0; index < 4; ++index) sizeBytes[index] = static_cast<unsigned char>(size >> (8 * index));
    output.Receive(ConstData(sizeBytes, 4));
}

void WriteFileSetEnd(DataReceiver& output) {
    WriteByte(output, '_');
    WriteByte(output, 0);
}

bool IsDifferenceMemberName(ConstData name) {
    // sizeof counts the terminating zero of the array, so the prefix length is 6.
    const std::size_t prefixLength = sizeof(kDifferenceMemberPrefix) - 1;
    // The length test comes first so that memcmp stays inside a short name. The bare prefix also
    // passes, with nothing left for the file's name.
    return name.size() >= prefixLength && std::memcmp(name.begin, kDifferenceMemberPrefix, prefixLength) == 0;
}
