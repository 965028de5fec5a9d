#include "Sharewell/Base/OutputRange.h"

#include <algorithm>
#include <cstring>

#include "Sharewell/Base/Exceptions.h"

MutableData CopyIntoBuffer(MutableData& output, ConstData source) {
    const std::size_t count = std::min(output.size(), source.size());
    if (count) std::memmove(output.begin, source.begin, count);
    output.begin += count;
    return output;
}

void PutByte(MutableData& output, char byte) {
    if (output.begin == output.end) throw DataOverflow();
    *output.begin++ = byte;
}
