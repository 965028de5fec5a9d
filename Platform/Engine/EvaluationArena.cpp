/*
 * Hands out zeroed memory by advancing through a list of chunks, and keeps a separate stack of
 * values that need destroying. Marks record a position in both, and rolling back destroys newer
 * values before their memory is reused. Chunks after the current one hold no live data and serve
 * as spares.
 */
#include "Platform/Engine/EvaluationArena.h"

#include <cstring>
#include <new>

namespace {

constexpr std::size_t kAlignment = alignof(std::max_align_t);
constexpr std::size_t kChunkSize = 64 * 1024;

// Works because the alignment is a power of two: with 16, 1 becomes 16 and 17 becomes 32.
std::size_t RoundUp(std::size_t n) { return (n + kAlignment - 1) & ~(kAlignment - 1); }

}  // namespace

EvaluationArena::~EvaluationArena() { Release(); }

void* EvaluationArena::Allocate(std::size_t n) {
    std::size_t size = RoundUp(n == 0 ? 1 : n);
    // Rounding a size near the maximum wraps to a small number, which would otherwise yield far
    // too little memory.
    if (size < n) throw std::bad_alloc();
    while (current_ < chunks_.size()) {
        Chunk& chunk = chunks_[current_];
        if (chunk.size - chunk.used >= size) {
            std::byte* result = chunk.data.get() + chunk.used;
            chunk.used += size;
            // Reused chunks still hold old bytes, so zeroing happens on each allocation.
            std::memset(result, 0, size);
            return result;
        }
        if (current_ + 1 < chunks_.size() && chunks_[current_ + 1].size >= size) {
            ++current_;
            chunks_[current_].used = 0;
            continue;
        }
        break;
    }
    Chunk chunk;
    chunk.size = size > kChunkSize ? size : kChunkSize;
    chunk.data.reset(new std::byte[chunk.size]);
    chunk.used = size;
    std::memset(chunk.data.get(), 0, size);
    std::byte* result = chunk.data.get();
    std::size_t position = chunks_.empty() ? 0 : current_ + 1;
    // Inserting moves only the chunk records, not their buffers, so earlier results stay valid.
    // Chunks up to the current one keep their index, which keeps marks valid.
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(position), std::move(chunk));
    current_ = position;
    return result;
}

void EvaluationArena::Own(void* value, InspectorDestroyValue destroy) {
    if (destroy != nullptr) owned_.emplace_back(value, destroy);
}

EvaluationArena::Mark EvaluationArena::GetMark() const {
    Mark mark;
    mark.chunk = current_;
    mark.used = chunks_.empty() ? 0 : chunks_[current_].used;
    mark.owned = owned_.size();
    return mark;
}

void EvaluationArena::DestroyFrom(std::size_t first) {
    while (owned_.size() > first) {
        auto [value, destroy] = owned_.back();
        // Removed before the call, so a destroy function that throws is not run twice.
        owned_.pop_back();
        try {
            destroy(value);
        } catch (...) {
            // A destroy function that fails leaves nothing more to do here.
        }
    }
}

// The mark must come from this arena and not predate a Release; its chunk index is used unchecked.
void EvaluationArena::RollBack(const Mark& mark) {
    DestroyFrom(mark.owned);
    if (chunks_.empty()) return;
    current_ = mark.chunk;
    chunks_[current_].used = mark.used;
    // Later chunks stay allocated for reuse; large ones are dropped so that
    // one big temporary does not stay for the rest of the evaluation.
    for (std::size_t i = chunks_.size(); i > current_ + 1; --i) {
        if (chunks_[i - 1].size > kChunkSize)
            chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(i - 1));
        else
            chunks_[i - 1].used = 0;
    }
}

void EvaluationArena::Release() {
    DestroyFrom(0);
    chunks_.clear();
    current_ = 0;
}
