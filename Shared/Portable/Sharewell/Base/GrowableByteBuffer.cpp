#include "Sharewell/Base/GrowableByteBuffer.h"

#include <cstring>

#include "Sharewell/Base/Exceptions.h"

GrowableByteBuffer::GrowableByteBuffer(MutableData storage, std::size_t minimumCapacity)
    : begin_(storage.begin), end_(storage.end), write_(storage.begin) {
    if (minimumCapacity > storage.size()) MoveToHeap(minimumCapacity, ConstData());
}

void GrowableByteBuffer::Reserve(std::size_t count) { Grow(count, ConstData()); }

void GrowableByteBuffer::Advance(std::size_t count) {
    if (count > static_cast<std::size_t>(end_ - write_)) throw DataOverflow();
    write_ += count;
}

void GrowableByteBuffer::Write(ConstData bytes) {
    if (bytes.empty()) return;
    if (Grow(bytes.size(), bytes)) return;
    std::memmove(write_, bytes.begin, bytes.size());
    write_ += bytes.size();
}

bool GrowableByteBuffer::Grow(std::size_t count, ConstData bytes) {
    if (count <= static_cast<std::size_t>(end_ - write_)) return false;
    const std::size_t written = GetWrittenSize();
    if (count > static_cast<std::size_t>(-1) - written) throw DataOverflow();
    MoveToHeap(written + count, bytes);
    return true;
}

void GrowableByteBuffer::MoveToHeap(std::size_t capacity, ConstData bytes) {
    const std::size_t written = GetWrittenSize();
    auto block = std::make_unique_for_overwrite<char[]>(capacity);
    if (written) std::memcpy(block.get(), begin_, written);
    // Copied before the old block goes, as the bytes may lie in it.
    if (!bytes.empty()) std::memcpy(block.get() + written, bytes.begin, bytes.size());
    heap_ = std::move(block);  // frees the block held before
    begin_ = heap_.get();
    end_ = begin_ + capacity;
    write_ = begin_ + written + bytes.size();
}
