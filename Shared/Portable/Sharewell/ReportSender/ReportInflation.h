#pragma once
// How much an honest report file inflates: what the file and every archive
// inside it decompress to, taken together, against the file's own size.
// Deflate gives at most about 1,032 bytes for one; agents' archives of
// repetitive reports come close to that, and a relay's bundle of them adds
// its own framing and what deflate finds alike between neighbouring
// archives. Bombs (archives of archives of repetitive data) inflate a
// hundred times further. A file past the bound is not refused for it: it is
// read in its sender's turns, within its sender's budget, while files within
// it go on. The relay that chooses what goes into a bundle and the filling
// service that orders its reading use this one bound.

#include <cstdint>

inline constexpr std::uint64_t kMostHonestInflation = 4096;

// True when `inflated` bytes (all levels together) from a file of `size`
// bytes stay within what honest content gives.
constexpr bool InflatesAsHonestContent(std::uint64_t size, std::uint64_t inflated) {
    return inflated / kMostHonestInflation <= size;
}
