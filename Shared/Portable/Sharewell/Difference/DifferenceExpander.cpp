#include "Sharewell/Difference/DifferenceExpander.h"

#include <algorithm>
#include <array>

#include "Sharewell/Files/FileReader.h"

void DifferenceExpander::Begin() { output_.Begin(); }

void DifferenceExpander::Insert(ConstData bytes) { output_.Receive(bytes); }

void DifferenceExpander::Skip(std::uint32_t count) { oldFile_.SetPosition(oldFile_.GetPosition() + count); }

void DifferenceExpander::Copy(std::uint32_t count) {
    std::array<char, kCopyBufferSize> buffer;
    while (count > 0) {
        const std::size_t piece = std::min<std::size_t>(count, buffer.size());
        oldFile_.ReadExactly(MutableData(buffer.data(), piece));
        output_.Receive(ConstData(buffer.data(), piece));
        count -= static_cast<std::uint32_t>(piece);
    }
}

void DifferenceExpander::End() { output_.End(); }
