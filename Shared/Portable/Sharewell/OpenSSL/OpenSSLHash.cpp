/*
 * Computes digests through OpenSSL's EVP interface. OpenSSLHash wraps one running context, and
 * ComputeHash and ComputeFileHash push a whole input through it. HashAlgorithmSet owns up to five
 * such digests, and its Feeder passes each Begin, Receive and End on to those that Select enabled.
 */
#include "Sharewell/OpenSSL/OpenSSLHash.h"

#include <cstring>

#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/OpenSSL/OpenSSLInitializer.h"
#include "Sharewell/Pipeline/HexCodec.h"

// ---- HashValue ----

HashValue::HashValue(ConstData bytes) {
    if (bytes.size() > kMaximumSize) throw HashValueTooLong();
    // memcpy must not be given a null pointer even for zero bytes, so an empty range skips it.
    if (!bytes.empty()) std::memcpy(bytes_.data(), bytes.begin, bytes.size());
    size_ = bytes.size();
}

bool HashValue::Equals(const HashValue& other) const {
    return size_ != 0 && size_ == other.size_ && std::memcmp(bytes_.data(), other.bytes_.data(), size_) == 0;
}

std::string HashValue::ToHex() const { return HexEncodeToString(GetData()); }

// ---- digests ----

const EVP_MD* GetMD5Digest() {
    OpenSSLInitializer::Instance();
    return EVP_md5();
}

const EVP_MD* GetSHA1Digest() {
    OpenSSLInitializer::Instance();
    return EVP_sha1();
}

const EVP_MD* GetSHA256Digest() {
    OpenSSLInitializer::Instance();
    return EVP_sha256();
}

// ---- OpenSSLHash ----

OpenSSLHash::OpenSSLHash(const EVP_MD* digest) : digest_(digest) {
    OpenSSLInitializer::Instance();
    if (digest_ == nullptr) ThrowOpenSSLFailure<DigestFailed>();
    context_ = RequireOpenSSLPointer<DigestFailed>(EVP_MD_CTX_new());
    // The destructor does not run when a constructor throws, so the context has to be freed here.
    try {
        Begin();
    } catch (...) {
        EVP_MD_CTX_free(context_);
        throw;
    }
}

OpenSSLHash::~OpenSSLHash() { EVP_MD_CTX_free(context_); }

void OpenSSLHash::Begin() { RequireOpenSSLSuccess<DigestFailed>(EVP_DigestInit_ex(context_, digest_, nullptr)); }

void OpenSSLHash::Receive(ConstData data) {
    if (data.empty()) return;
    RequireOpenSSLSuccess<DigestFailed>(EVP_DigestUpdate(context_, data.begin, data.size()));
}

// Finalizes a copy, because finalizing ends a context. The original can therefore take more data,
// give its value again or be handed on by GetContext.
HashValue OpenSSLHash::GetHashValue() const {
    EVP_MD_CTX* copy = RequireOpenSSLPointer<DigestFailed>(EVP_MD_CTX_new());
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const bool done = EVP_MD_CTX_copy_ex(copy, context_) > 0 && EVP_DigestFinal_ex(copy, value, &length) > 0;
    // Freed before the result is looked at, so the throw below does not leak the copy.
    EVP_MD_CTX_free(copy);
    if (!done) ThrowOpenSSLFailure<DigestFailed>();
    return HashValue(ConstData(value, length));
}

HashValue ComputeHash(ConstData data, const EVP_MD* digest) {
    OpenSSLHash hash(digest);
    SendDataToReceiver(hash, data);
    return hash.GetHashValue();
}

HashValue ComputeFileHash(const FileLocation& location, const EVP_MD* digest) {
    OpenSSLHash hash(digest);
    SendFileToReceiver(location, hash);
    return hash.GetHashValue();
}

// ---- HashAlgorithmSet ----

namespace {

// The index is the bit position of the flag in HashAlgorithmFlags: SHA-256 has flag 4 = 1 << 2,
// hence index 2. The two orders must stay in step.
const EVP_MD* DigestOfIndex(std::size_t index) {
    switch (index) {
        case 0: return EVP_md5();
        case 1: return EVP_sha1();
        case 2: return EVP_sha256();
        case 3: return EVP_sha384();
        default: return EVP_sha512();
    }
}

}  // namespace

HashAlgorithmSet::HashAlgorithmSet() : feeder_(*this) { OpenSSLInitializer::Instance(); }

HashAlgorithmSet::~HashAlgorithmSet() = default;

// Unknown bits are dropped, and digests made earlier are kept for reuse even while deselected.
// Flags 5, for example, run indexes 0 (MD5) and 2 (SHA-256). A newly added digest has seen none of
// the earlier data, so a stream should start after Select.
DataReceiver& HashAlgorithmSet::Select(unsigned flags) {
    selected_ = flags & HashAlgorithmAll;
    for (std::size_t i = 0; i < kCount; ++i) {
        if ((selected_ & (1u << i)) != 0 && !digests_[i]) digests_[i] = std::make_unique<OpenSSLHash>(DigestOfIndex(i));
    }
    return feeder_;
}

// Takes exactly one flag: a combination such as 3 equals no single bit and gives null. The set
// keeps ownership of the digest.
OpenSSLHash* HashAlgorithmSet::GetDigest(unsigned flag) const {
    for (std::size_t i = 0; i < kCount; ++i) {
        if (flag == (1u << i)) return (selected_ & flag) != 0 ? digests_[i].get() : nullptr;
    }
    return nullptr;
}

// Relies on Select having created a digest for each selected bit.
void HashAlgorithmSet::Feeder::Begin() {
    for (std::size_t i = 0; i < kCount; ++i) {
        if ((set_.selected_ & (1u << i)) != 0) set_.digests_[i]->Begin();
    }
}

void HashAlgorithmSet::Feeder::Receive(ConstData data) {
    for (std::size_t i = 0; i < kCount; ++i) {
        if ((set_.selected_ & (1u << i)) != 0) set_.digests_[i]->Receive(data);
    }
}

void HashAlgorithmSet::Feeder::End() {
    for (std::size_t i = 0; i < kCount; ++i) {
        if ((set_.selected_ & (1u << i)) != 0) set_.digests_[i]->End();
    }
}
