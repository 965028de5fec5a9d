#pragma once
// What a verification found: whether a signature verified and the chains of
// the signers that were authorized.

#include <cstddef>
#include <vector>

#include "Sharewell/OpenSSL/OpenSSLHolders.h"

// Each chain runs from the signer's certificate (first) to the trusted end
// (last). At most four chains are kept, in the order the signers came.
class SignatureVerificationResult {
public:
    static constexpr std::size_t kMaximumChains = 4;

    bool IsVerified() const { return verified_; }
    void SetVerified(bool verified) { verified_ = verified; }

    const std::vector<AutoX509Stack>& GetSignerChains() const { return chains_; }
    std::size_t GetChainCount() const { return chains_.size(); }
    // Keeps the chain when fewer than four are held.
    void AddSignerChain(const AutoX509Stack& chain);

    void Clear();

private:
    bool verified_ = false;
    std::vector<AutoX509Stack> chains_;
};
