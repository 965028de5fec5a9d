#pragma once
// BufferShares: the rule by which a post is taken into the buffer directory
// or refused, with the directory's places (its file count, and its bytes
// alike) shared between the addresses that post when they contend for them.
//
// Each post counts by its declared size (one file, its bytes) from its
// check on, against the limits and against its sender's share, so that
// posts under way at once never take the directory past a limit and an
// address never holds more than its share. A post is refused when the
// directory with it would hold more than either limit allows (strictly
// more, as the limits have always been read). Below that, the shares: a
// limit is contended once the directory with the post holds more than half
// of it and another address than the poster's contends (holds files there,
// posts under way, or was refused for a full directory lately). Half, so
// that an address holding many files (a relay posting for many agents)
// posts on while the directory has room to spare, and the half above is
// kept for the addresses within their shares once it is contended. An
// address's fair share of a limit is the limit divided among the
// contending addresses, its own included, and one more for a newcomer, at
// most a quarter of the limit (as the connection shares of the HTTP server
// are capped) and at least 1: the shares of the contending addresses add up
// to less than the limit by a newcomer's. While contended, a post that
// would take its address past its share is refused, so that room stays for
// the others; one within its share is taken up to the limit itself. A post
// without a sender (0) holds nothing of anyone's and is bounded by the
// limits alone.
//
// At a relay the directory's files leave as fast as the relay forwards
// them, not as a filling service takes them, and a client posting faster
// than that fills it below half as well: there a limit is contended from
// the first file on (kFromTheFirstFile), whenever another address contends.

#include <cstdint>

// One limit of the buffer directory as a post finds it.
struct BufferShareCounts {
    std::uint64_t limit = 0;  // the most the directory may hold
    // What it holds: every address's, nobody's, the posts under way, the
    // "." and ".." entries.
    std::uint64_t total = 0;
    std::uint64_t own = 0;   // what the posting address holds: its files waiting and its posts under way
    std::uint64_t post = 0;  // what the post adds: one file, or its declared bytes
};

// From what level of a limit its places are shared.
enum class BufferContention {
    kAboveHalf,         // once the directory with the post holds more than half of it
    kFromTheFirstFile,  // whatever it holds
};

enum class BufferAdmission {
    kTaken,
    kFull,        // the directory holds more than a limit allows
    kAboveShare,  // contended, and the poster holds more than its share
};

// The answer to a post by the two limits, entries (files) and bytes, with
// `others` addresses contending besides the poster's.
BufferAdmission DecideBufferAdmission(const BufferShareCounts& entries, const BufferShareCounts& bytes,
                                      std::uint64_t others, BufferContention contention = BufferContention::kAboveHalf);
