#pragma once
// A request's form data as it is read: the query text of a GET, or a posted
// body appended up to the length the request declared. A large body lies in
// a memory mapping of its own rather than on the allocator's heap: the
// allocator keeps freed memory in the arena of the thread that used it (each
// request thread has one) up to thresholds that grow with the largest block
// it gave back, while a mapping goes back to the system as soon as the
// buffer is released, whatever thread read it.

#include <cstddef>
#include <string>
#include <string_view>

class RequestBodyBuffer {
public:
    // Bodies of this size and more get a mapping of their own.
    static constexpr std::size_t kMappedFrom = 1024 * 1024;

    RequestBodyBuffer() = default;
    explicit RequestBodyBuffer(std::string text) : text_(std::move(text)) {}
    ~RequestBodyBuffer() { Release(); }
    RequestBodyBuffer(RequestBodyBuffer&& other) noexcept;
    RequestBodyBuffer& operator=(RequestBodyBuffer&& other) noexcept;
    RequestBodyBuffer(const RequestBodyBuffer&) = delete;
    RequestBodyBuffer& operator=(const RequestBodyBuffer&) = delete;

    // Room for the whole body, before most of it is read; a large one moves
    // what was read so far into its mapping (std::bad_alloc when the system
    // gives none). A mapping takes no more than its room.
    void Reserve(std::size_t capacity);
    // std::length_error past the room of a mapping.
    void Append(const char* data, std::size_t size);

    std::string_view View() const { return mapping_ != nullptr ? std::string_view(mapping_, size_) : text_; }
    std::size_t Size() const { return View().size(); }
    bool IsMapped() const { return mapping_ != nullptr; }

    // Gives the memory back now (the parameters parsed from the body hold
    // copies of their own); the buffer is empty after.
    void Release();

private:
    std::string text_;
    char* mapping_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};
