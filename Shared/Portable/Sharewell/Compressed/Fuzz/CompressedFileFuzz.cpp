// Fuzz target of the compressed-file reader: any bytes are opened as a
// compressed file and its payload read to the end in small pieces, within a
// payload bound, and verified.

#include <cstddef>
#include <cstdint>
#include <exception>

#include "Sharewell/Compressed/ByteRangeReader.h"
#include "Sharewell/Compressed/CompressedFileReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteRangeReader source(ConstData(reinterpret_cast<const char*>(data), size));
    try {
        CompressedFileReader reader(source);
        reader.SetLengthLimit(1 << 20);
        char piece[977];
        while (reader.HasMore()) reader.ReadSome(MutableData(piece, sizeof piece));
    } catch (const std::exception&) {}
    return 0;
}
