#pragma once
// A running SHA-1 digest for the download engine's body digests. Where the
// processor has the SHA instructions it runs on them and can advance two
// digests over the same bytes in one pass: the rounds of one digest wait on
// the result of the round before, so interleaving a second, independent
// digest fills those waits and the pair costs little more than one. The
// block records and the whole file's digest of a download are such a pair.
// Elsewhere each digest runs through OpenSSL.

#include <cstddef>
#include <cstdint>

#include <openssl/evp.h>

#include "Sharewell/OpenSSL/OpenSSLHash.h"

class RunningSha1 {
public:
    // Best: the SHA instructions when the processor has them, else OpenSSL.
    enum class Engine { Best, Library };

    explicit RunningSha1(Engine engine = Engine::Best);
    ~RunningSha1();
    RunningSha1(const RunningSha1&) = delete;
    RunningSha1& operator=(const RunningSha1&) = delete;

    // True when the processor has the SHA instructions the Best engine uses.
    static bool ProcessorHasShaInstructions();
    bool UsesShaInstructions() const { return context_ == nullptr; }

    void Restart();
    void Add(const char* data, std::size_t length);
    // The digest of the bytes added since the last restart; the digest then
    // starts again.
    HashValue Finish();

    // Adds the same bytes to both digests: in one pass when both run on the
    // SHA instructions, one after the other otherwise.
    static void AddToBoth(RunningSha1& first, RunningSha1& second, const char* data, std::size_t length);

private:
    static constexpr std::size_t kBlock = 64;

    // Completes the partly filled block from data; returns the bytes taken.
    std::size_t FillBlock(const char* data, std::size_t length);
    void KeepTail(const char* data, std::size_t length);

    std::uint32_t state_[5] = {};
    unsigned char buffer_[kBlock] = {};
    std::size_t buffered_ = 0;
    std::uint64_t length_ = 0;
    // OpenSSL's digest when the SHA instructions are not used.
    EVP_MD_CTX* context_ = nullptr;
};
