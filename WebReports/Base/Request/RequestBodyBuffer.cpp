/*
 * Holds a request body either in a string or in one anonymous memory mapping; a null mapping_
 * means the string has the bytes. Reserve makes the switch, Append writes to whichever is in use,
 * and Release leads back to an empty string.
 */
#include "WebReports/Base/Request/RequestBodyBuffer.h"

#include <sys/mman.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

// The source is left without a mapping, so its destructor cannot unmap memory that now belongs
// here.
RequestBodyBuffer::RequestBodyBuffer(RequestBodyBuffer&& other) noexcept
    : text_(std::move(other.text_)),
      mapping_(std::exchange(other.mapping_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      size_(std::exchange(other.size_, 0)) {}

RequestBodyBuffer& RequestBodyBuffer::operator=(RequestBodyBuffer&& other) noexcept {
    if (this != &other) {
        Release();
        text_ = std::move(other.text_);
        mapping_ = std::exchange(other.mapping_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void RequestBodyBuffer::Reserve(std::size_t capacity) {
    // Once a mapping exists its room is fixed; later calls change nothing.
    if (mapping_ != nullptr || capacity <= text_.size()) return;
    if (capacity < kMappedFrom) {
        text_.reserve(capacity);
        return;
    }
    void* mapping = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) throw std::bad_alloc();
    mapping_ = static_cast<char*>(mapping);
    capacity_ = capacity;
    size_ = text_.size();
    std::memcpy(mapping_, text_.data(), size_);
    std::string().swap(text_);
}

void RequestBodyBuffer::Append(const char* data, std::size_t size) {
    if (mapping_ == nullptr) {
        text_.append(data, size);
        return;
    }
    // size_ never exceeds capacity_, so the subtraction cannot wrap, whereas size_ + size could.
    if (size > capacity_ - size_) throw std::length_error("A request body outgrew the room it was given.");
    std::memcpy(mapping_ + size_, data, size);
    size_ += size;
}

void RequestBodyBuffer::Release() {
    if (mapping_ != nullptr) munmap(mapping_, capacity_);
    mapping_ = nullptr;
    capacity_ = 0;
    size_ = 0;
    std::string().swap(text_);
}
