/*
 * Computes SHA-1 over bytes that arrive in parts, either with the x86 SHA instructions or through
 * an OpenSSL context. The constructor chooses once: a non-null context_ sends each operation to
 * OpenSSL, otherwise state_, buffer_ and length_ hold the running digest. Add compresses whole
 * 64-byte blocks straight from the caller's memory and buffers the rest, and Finish pads, returns
 * the digest and restarts. AddToBoth feeds the same bytes to two digests with their rounds
 * interleaved. Nothing here locks, so callers must keep an object to one thread at a time.
 */
#include "RootServer/DownloadTransfer/RunningSha1.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Sharewell/OpenSSL/OpenSSLErrors.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#define VNT_SHA1_INSTRUCTIONS 1
#endif

namespace {

// The standard's starting words A to E, in the order state_ keeps them.
constexpr std::uint32_t kSha1Start[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};

#ifdef VNT_SHA1_INSTRUCTIONS

// Allows the SHA intrinsics in the marked functions alone, so the rest of the file still runs on
// processors without them. The marked code may be reached only after DetectShaInstructions has
// returned true.
#define VNT_SHA1_TARGET __attribute__((target("sha,ssse3,sse4.1")))

// One digest's registers while its blocks are compressed: the working
// words A-D, E, the A-D before the last four rounds, and the message
// schedule's last four groups of four words.
struct Sha1Lane {
    // A is in the highest word and D in the lowest, as the SHA instructions expect.
    __m128i abcd;
    // E is in the highest word and the other three are zero, so that group 0 can simply add its
    // four message words.
    __m128i e;
    __m128i previous;
    __m128i words[4];
    const unsigned char* data;
};

VNT_SHA1_TARGET inline __m128i LoadSha1Words(const unsigned char* data) {
    // Reverses all 16 bytes, which turns the big-endian words into native ones and puts the first
    // word highest. The load needs no alignment.
    const __m128i bigEndian = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data)), bigEndian);
}

// Rounds 4G to 4G + 3 of one lane: the next four message words (loaded for
// the first four groups, expanded from the four before after that), then
// four rounds.
template <int G>
VNT_SHA1_TARGET __attribute__((always_inline)) inline void Sha1RoundGroup(Sha1Lane& lane) {
    __m128i words;
    if constexpr (G < 4) {
        words = LoadSha1Words(lane.data + 16 * G);
    } else {
        // The slots form a ring: slot G % 4 still holds the oldest group and the next three the
        // later ones. For G = 4, words 16 to 19 come from slots 0 to 3 and then replace slot 0.
        words = _mm_sha1msg2_epu32(
            _mm_xor_si128(_mm_sha1msg1_epu32(lane.words[G % 4], lane.words[(G + 1) % 4]), lane.words[(G + 2) % 4]),
            lane.words[(G + 3) % 4]);
    }
    lane.words[G % 4] = words;
    __m128i e;
    if constexpr (G == 0) {
        e = _mm_add_epi32(lane.e, words);
    } else {
        // E for these rounds is the A of four rounds earlier, rotated by 30 bits; the instruction
        // derives it from previous and adds it to the first message word. So previous may be
        // overwritten only after this.
        e = _mm_sha1nexte_epu32(lane.previous, words);
    }
    lane.previous = lane.abcd;
    // G / 5 selects the round function and constant, which change every 20 rounds: group 7, rounds
    // 28 to 31, gives 1.
    lane.abcd = _mm_sha1rnds4_epu32(lane.abcd, e, G / 5);
}

// The same group of rounds for each lane in turn, so the lanes' rounds
// interleave.
template <std::size_t N, int G>
VNT_SHA1_TARGET __attribute__((always_inline)) inline void Sha1RoundGroupOfLanes(Sha1Lane* lanes) {
    for (std::size_t k = 0; k < N; ++k) Sha1RoundGroup<G>(lanes[k]);
}

template <std::size_t N, int... G>
VNT_SHA1_TARGET __attribute__((always_inline)) inline void Sha1AllRounds(Sha1Lane* lanes,
                                                                         std::integer_sequence<int, G...>) {
    (Sha1RoundGroupOfLanes<N, G>(lanes), ...);
}

// Compresses blocks 64-byte blocks into each of N states, the i-th from
// data[i] on.
template <std::size_t N>
VNT_SHA1_TARGET void CompressSha1Blocks(std::uint32_t* const* states, const unsigned char* const* data,
                                        std::size_t blocks) {
    Sha1Lane lanes[N];
    for (std::size_t k = 0; k < N; ++k) {
        // state_ has A first in memory, the registers have it highest; the shuffle reverses the
        // four words, and the same shuffle reverses them back when storing.
        lanes[k].abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(states[k])), 0x1B);
        lanes[k].e = _mm_set_epi32(static_cast<int>(states[k][4]), 0, 0, 0);
        lanes[k].previous = _mm_setzero_si128();
        for (__m128i& words : lanes[k].words) words = _mm_setzero_si128();
        lanes[k].data = data[k];
    }
    for (; blocks > 0; --blocks) {
        // The state before the block, which SHA-1 adds to the result of its 80 rounds.
        __m128i abcd[N];
        __m128i e[N];
        for (std::size_t k = 0; k < N; ++k) {
            abcd[k] = lanes[k].abcd;
            e[k] = lanes[k].e;
        }
        Sha1AllRounds<N>(lanes, std::make_integer_sequence<int, 20>());
        for (std::size_t k = 0; k < N; ++k) {
            // previous now holds A to D from before the last four rounds, so its rotated A is the
            // final E; the instruction adds it to the saved one.
            lanes[k].e = _mm_sha1nexte_epu32(lanes[k].previous, e[k]);
            lanes[k].abcd = _mm_add_epi32(lanes[k].abcd, abcd[k]);
            lanes[k].data += 64;
        }
    }
    for (std::size_t k = 0; k < N; ++k) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(states[k]), _mm_shuffle_epi32(lanes[k].abcd, 0x1B));
        states[k][4] = static_cast<std::uint32_t>(_mm_extract_epi32(lanes[k].e, 3));
    }
}

void CompressOne(std::uint32_t* state, const unsigned char* data, std::size_t blocks) {
    // Callers pass zero blocks freely, for instance when the input ends inside the first block.
    if (blocks == 0) return;
    std::uint32_t* const states[1] = {state};
    const unsigned char* const starts[1] = {data};
    CompressSha1Blocks<1>(states, starts, blocks);
}

void CompressTwo(std::uint32_t* first, const unsigned char* firstData, std::uint32_t* second,
                 const unsigned char* secondData, std::size_t blocks) {
    if (blocks == 0) return;
    std::uint32_t* const states[2] = {first, second};
    const unsigned char* const starts[2] = {firstData, secondData};
    CompressSha1Blocks<2>(states, starts, blocks);
}

// SSSE3 is needed for the byte shuffle and SSE4.1 for extracting E, beside the SHA instructions
// themselves. A processor that does not report leaf 7 counts as having none.
bool DetectShaInstructions() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    const bool ssse3 = (c & bit_SSSE3) != 0;
    const bool sse41 = (c & bit_SSE4_1) != 0;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    return ssse3 && sse41 && (b & bit_SHA) != 0;
}

#undef VNT_SHA1_TARGET

#else

// Not reached on other processors: detection returns false there, so each object has a context_
// and its methods return before compressing.
void CompressOne(std::uint32_t*, const unsigned char*, std::size_t) {}
void CompressTwo(std::uint32_t*, const unsigned char*, std::uint32_t*, const unsigned char*, std::size_t) {}
bool DetectShaInstructions() { return false; }

#endif

#undef VNT_SHA1_INSTRUCTIONS

const unsigned char* Bytes(const char* data) { return reinterpret_cast<const unsigned char*>(data); }

}  // namespace

bool RunningSha1::ProcessorHasShaInstructions() {
    // Detected on the first call; C++ runs this initialization once even when several threads
    // arrive together.
    static const bool has = DetectShaInstructions();
    return has;
}

RunningSha1::RunningSha1(Engine engine) {
    if (engine == Engine::Library || !ProcessorHasShaInstructions()) {
        GetSHA1Digest();  // OpenSSL set up
        context_ = RequireOpenSSLPointer<DigestFailed>(EVP_MD_CTX_new());
    }
    Restart();
}

// EVP_MD_CTX_free accepts null, which is what an object without OpenSSL passes.
RunningSha1::~RunningSha1() { EVP_MD_CTX_free(context_); }

void RunningSha1::Restart() {
    if (context_) {
        RequireOpenSSLSuccess<DigestFailed>(EVP_DigestInit_ex2(context_, GetSHA1Digest(), nullptr));
        return;
    }
    std::memcpy(state_, kSha1Start, sizeof state_);
    buffered_ = 0;
    length_ = 0;
}

// Returns how many bytes it took to complete a begun block: with 16 buffered and 10,000 given, 48.
// With an empty buffer it takes none, so whole blocks are compressed without a copy.
std::size_t RunningSha1::FillBlock(const char* data, std::size_t length) {
    if (buffered_ == 0) return 0;
    const std::size_t taken = std::min(length, kBlock - buffered_);
    std::memcpy(buffer_ + buffered_, data, taken);
    buffered_ += taken;
    if (buffered_ == kBlock) {
        CompressOne(state_, buffer_, 1);
        buffered_ = 0;
    }
    return taken;
}

// The total must stay below kBlock. That holds after FillBlock: either the buffer is empty and
// less than a block is left, or the whole input was taken and length is 0.
void RunningSha1::KeepTail(const char* data, std::size_t length) {
    std::memcpy(buffer_ + buffered_, data, length);
    buffered_ += length;
}

void RunningSha1::Add(const char* data, std::size_t length) {
    if (length == 0) return;
    if (context_) {
        RequireOpenSSLSuccess<DigestFailed>(EVP_DigestUpdate(context_, data, length));
        return;
    }
    length_ += length;
    const std::size_t taken = FillBlock(data, length);
    data += taken;
    length -= taken;
    const std::size_t blocks = length / kBlock;
    CompressOne(state_, Bytes(data), blocks);
    KeepTail(data + blocks * kBlock, length - blocks * kBlock);
}

void RunningSha1::AddToBoth(RunningSha1& first, RunningSha1& second, const char* data, std::size_t length) {
    if (first.context_ || second.context_) {
        first.Add(data, length);
        second.Add(data, length);
        return;
    }
    if (length == 0) return;
    first.length_ += length;
    second.length_ += length;
    // Each digest first completes the block it had begun; from there on
    // both read whole blocks of the same bytes, each at its own offset.
    const std::size_t firstAt = first.FillBlock(data, length);
    const std::size_t secondAt = second.FillBlock(data, length);
    // Say first has nothing buffered, second has 16 bytes, and 10,000 arrive: first has 156 blocks
    // from byte 0, second 155 from byte 48. 155 are compressed together and one more for first
    // alone; 16 and 32 bytes are kept.
    const std::size_t firstBlocks = (length - firstAt) / kBlock;
    const std::size_t secondBlocks = (length - secondAt) / kBlock;
    const std::size_t both = std::min(firstBlocks, secondBlocks);
    CompressTwo(first.state_, Bytes(data + firstAt), second.state_, Bytes(data + secondAt), both);
    CompressOne(first.state_, Bytes(data + firstAt + both * kBlock), firstBlocks - both);
    CompressOne(second.state_, Bytes(data + secondAt + both * kBlock), secondBlocks - both);
    const std::size_t firstEnd = firstAt + firstBlocks * kBlock;
    const std::size_t secondEnd = secondAt + secondBlocks * kBlock;
    first.KeepTail(data + firstEnd, length - firstEnd);
    second.KeepTail(data + secondEnd, length - secondEnd);
}

HashValue RunningSha1::Finish() {
    unsigned char value[20];
    if (context_) {
        unsigned int size = 0;
        RequireOpenSSLSuccess<DigestFailed>(EVP_DigestFinal_ex(context_, value, &size));
        Restart();
        return HashValue(ConstData(value, size));
    }
    // The padding: a one bit, zeros up to 8 bytes before a block's end, the
    // message length in bits, big-endian.
    const std::uint64_t bits = length_ * 8;
    unsigned char tail[2 * kBlock] = {};
    std::memcpy(tail, buffer_, buffered_);
    tail[buffered_] = 0x80;
    // The one bit takes a byte and the length eight: with 55 bytes buffered they just fit in one
    // block, with 56 a second block is needed and the length goes into bytes 120 to 127.
    const std::size_t size = buffered_ + 1 + 8 <= kBlock ? kBlock : 2 * kBlock;
    for (std::size_t i = 0; i < 8; ++i) tail[size - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    CompressOne(state_, tail, size / kBlock);
    for (std::size_t word = 0; word < 5; ++word)
        for (std::size_t i = 0; i < 4; ++i)
            value[4 * word + i] = static_cast<unsigned char>(state_[word] >> (24 - 8 * i));
    // Leaves the object ready for a new message; DigestBlocks relies on this, calling Finish once
    // per block and adding the next one directly.
    Restart();
    return HashValue(ConstData(value, sizeof value));
}
