#pragma once
// The checksum of the compressed file format and of the URL and version
// announcements: CRC-32 with polynomial 0x04C11DB7, most significant bit
// first, register starting at 0xFFFFFFFF, the result being the complement of
// the final register. This is not zlib's crc32 (which works least
// significant bit first); check value over "123456789": 0xFC891918.

#include <cstdint>

#include "Sharewell/Base/DataInterfaces.h"

class ChecksumReceiver : public DataReceiver {
public:
    static constexpr std::uint32_t kInitialRegister = 0xFFFFFFFFu;

    // Begin restarts the register; a new receiver starts restarted.
    void Begin() override { register_ = kInitialRegister; }
    void Receive(ConstData data) override;

    // The running register, as the callers that complement it themselves read it.
    std::uint32_t GetValue() const { return register_; }
    // The finished checksum: the complement of the register.
    std::uint32_t GetChecksum() const { return ~register_; }

    // The finished checksum of one byte range.
    static std::uint32_t Compute(ConstData data);

private:
    std::uint32_t register_ = kInitialRegister;
};
