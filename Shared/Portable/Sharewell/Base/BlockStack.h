#pragma once
// A growable stack of fixed-size elements kept in blocks that never move:
// each new block is twice the size of the one before, so an element's
// address stays valid until it is popped. Elements are destroyed last first.

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "Sharewell/Base/Exceptions.h"

// ElementAt was given an index at or beyond the element count.
VNT_DECLARE_EXCEPTION(BlockStackIndexOutOfRange, DebuggableException);

template <typename T>
class BlockStack {
public:
    // firstBlockSize: how many elements the first block holds (at least 1).
    explicit BlockStack(std::size_t firstBlockSize = 16) : firstBlockSize_(firstBlockSize ? firstBlockSize : 1) {}
    BlockStack(const BlockStack&) = delete;
    BlockStack& operator=(const BlockStack&) = delete;
    ~BlockStack() {
        while (count_) Pop();
    }

    // Copies the element on top; returns the stored copy.
    T& Push(const T& element) { return Commit(new (NextSlot()) T(element)); }
    T& Push(T&& element) { return Commit(new (NextSlot()) T(std::move(element))); }

    // The element at a position counted from the bottom (0 is the first pushed).
    T& ElementAt(std::size_t index) { return *Slot(CheckedIndex(index)); }
    const T& ElementAt(std::size_t index) const { return *Slot(CheckedIndex(index)); }

    // Destroys the top element; EmptyStackPLException when there is none.
    void Pop() {
        if (count_ == 0) throw EmptyStackPLException();
        Slot(count_ - 1)->~T();
        --count_;
    }

    T& Top() {
        if (count_ == 0) throw EmptyStackPLException();
        return *Slot(count_ - 1);
    }

    std::size_t GetCount() const { return count_; }
    bool IsEmpty() const { return count_ == 0; }

private:
    struct Block {
        explicit Block(std::size_t size)
            : storage(static_cast<T*>(::operator new (size * sizeof(T), std::align_val_t{alignof(T)}))) {}
        Block(Block&& other) noexcept : storage(std::exchange(other.storage, nullptr)) {}
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;
        Block& operator=(Block&&) = delete;
        ~Block() {
            if (storage) ::operator delete (storage, std::align_val_t{alignof(T)});
        }
        T* storage;
    };

    std::size_t CheckedIndex(std::size_t index) const {
        if (index >= count_) throw BlockStackIndexOutOfRange();
        return index;
    }

    // Block k holds firstBlockSize << k elements and starts at index
    // firstBlockSize * (2^k - 1).
    T* Slot(std::size_t index) const {
        std::size_t block = 0;
        std::size_t start = 0;
        std::size_t size = firstBlockSize_;
        while (index >= start + size) {
            start += size;
            size *= 2;
            ++block;
        }
        return blocks_[block].storage + (index - start);
    }

    T* NextSlot() {
        std::size_t capacity = firstBlockSize_ * ((std::size_t{1} << blocks_.size()) - 1);
        if (count_ == capacity) blocks_.emplace_back(firstBlockSize_ << blocks_.size());
        return Slot(count_);
    }

    // Counts an element only once its constructor has succeeded.
    T& Commit(T* constructed) {
        ++count_;
        return *constructed;
    }

    std::size_t firstBlockSize_;
    std::size_t count_ = 0;
    std::vector<Block> blocks_;
};
