#pragma once
// The process-wide pool of the value texts of retrieved-property results:
// equal values of any number of results (and of every database) are stored
// once. Every operation holds the pool's lock; a text is freed once neither
// the pool nor any result holds it, after the pool has been purged.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Threads/CriticalSection.h"

using SharedText = std::shared_ptr<const std::string>;

class ResultValuePool {
public:
    static ResultValuePool& Instance();

    // The pooled text equal to the bytes, added when there is none.
    SharedText Intern(ConstData text);
    // Removes every text that only the pool holds.
    void Purge();
    // Bytes: the texts' allocations plus 12 per element and 4 per bucket.
    std::uint64_t GetMemoryUsage();
    std::size_t Size();

    // h = 5h + byte over the bytes, in unsigned 32-bit arithmetic.
    static std::uint32_t HashText(ConstData text);

private:
    ResultValuePool();

    struct Hash {
        using is_transparent = void;
        std::size_t operator()(const SharedText& text) const { return HashText(*text); }
        std::size_t operator()(std::string_view text) const { return HashText(text); }
    };
    struct Equal {
        using is_transparent = void;
        bool operator()(const SharedText& a, const SharedText& b) const { return *a == *b; }
        bool operator()(std::string_view a, const SharedText& b) const { return a == *b; }
        bool operator()(const SharedText& a, std::string_view b) const { return *a == b; }
    };

    CriticalSection lock_;
    std::unordered_set<SharedText, Hash, Equal> texts_;
};
