#include "Sharewell/Compressed/ByteRangeReader.h"

#include <algorithm>
#include <cstring>

#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/SystemError/Win32Codes.h"

void ByteRangeReader::ReadExactly(MutableData target) {
    if (target.size() > rest_.size()) throw EndOfFileError(WindowsPlatform::Win32Code::HandleEndOfFile);
    ReadSome(target);
}

std::size_t ByteRangeReader::ReadSome(MutableData target) {
    const std::size_t count = std::min(target.size(), rest_.size());
    if (count != 0) std::memcpy(target.begin, rest_.begin, count);
    rest_.begin += count;
    return count;
}
