#pragma once
// Digests: the value type, a digesting receiver and a set of digests that
// run side by side over one stream.

#include <array>
#include <cstddef>
#include <memory>
#include <string>

#include <openssl/evp.h>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/DataInterfaces.h"

class FileLocation;

// A digest value of up to 64 bytes.
class HashValue {
public:
    static constexpr std::size_t kMaximumSize = 64;

    HashValue() = default;
    // HashValueTooLong for more than 64 bytes.
    explicit HashValue(ConstData bytes);

    std::size_t GetSize() const { return size_; }
    bool IsEmpty() const { return size_ == 0; }
    const unsigned char* GetBytes() const { return bytes_.data(); }
    ConstData GetData() const { return ConstData(bytes_.data(), size_); }

    // True when both are non-empty and hold the same bytes.
    bool Equals(const HashValue& other) const;
    // Lower-case hexadecimal text, two characters a byte.
    std::string ToHex() const;

private:
    std::array<unsigned char, kMaximumSize> bytes_{};
    std::size_t size_ = 0;
};

// The digest algorithms, with OpenSSL set up first.
const EVP_MD* GetMD5Digest();
const EVP_MD* GetSHA1Digest();
const EVP_MD* GetSHA256Digest();

// A DataReceiver that digests what it receives: Begin restarts, Receive
// adds, and GetHashValue gives the digest of the bytes so far (after End,
// of all of them). The running state stays open, so the digest can also be
// handed to a signature check (GetContext).
class OpenSSLHash : public DataReceiver {
public:
    explicit OpenSSLHash(const EVP_MD* digest);
    ~OpenSSLHash() override;
    OpenSSLHash(const OpenSSLHash&) = delete;
    OpenSSLHash& operator=(const OpenSSLHash&) = delete;

    void Begin() override;
    void Receive(ConstData data) override;

    HashValue GetHashValue() const;
    const EVP_MD* GetDigest() const { return digest_; }
    const EVP_MD_CTX* GetContext() const { return context_; }

private:
    const EVP_MD* digest_;
    EVP_MD_CTX* context_ = nullptr;
};

// The digest of a byte range, or of a file's bytes (file errors pass
// through).
HashValue ComputeHash(ConstData data, const EVP_MD* digest);
HashValue ComputeFileHash(const FileLocation& location, const EVP_MD* digest);

// Flags of the digests a HashAlgorithmSet runs; their values are those of
// the micalg flags of the MIME reader (ContentTypeReceiver.h).
enum HashAlgorithmFlags : unsigned {
    HashAlgorithmMD5 = 1,
    HashAlgorithmSHA1 = 2,
    HashAlgorithmSHA256 = 4,
    HashAlgorithmSHA384 = 8,
    HashAlgorithmSHA512 = 16,
    HashAlgorithmAll = 31,
};

// Several digests over one stream. Select enables the digests of the flags
// and returns the receiver that feeds all of them.
class HashAlgorithmSet {
public:
    HashAlgorithmSet();
    ~HashAlgorithmSet();
    HashAlgorithmSet(const HashAlgorithmSet&) = delete;
    HashAlgorithmSet& operator=(const HashAlgorithmSet&) = delete;

    DataReceiver& Select(unsigned flags);
    unsigned GetSelected() const { return selected_; }

    // The digest of one flag, or null when it is not selected.
    OpenSSLHash* GetDigest(unsigned flag) const;
    OpenSSLHash* GetFirstDigest() const { return GetDigest(HashAlgorithmMD5); }
    OpenSSLHash* GetSecondDigest() const { return GetDigest(HashAlgorithmSHA1); }

private:
    class Feeder : public DataReceiver {
    public:
        explicit Feeder(HashAlgorithmSet& set) : set_(set) {}
        void Begin() override;
        void Receive(ConstData data) override;
        void End() override;

    private:
        HashAlgorithmSet& set_;
    };

    static constexpr std::size_t kCount = 5;
    std::array<std::unique_ptr<OpenSSLHash>, kCount> digests_;
    unsigned selected_ = 0;
    Feeder feeder_;
};
