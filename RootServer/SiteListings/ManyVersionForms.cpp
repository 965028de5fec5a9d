/*
 * Derives a SHA-1 key and a CRC from a ManyVersion, both blind to trailing zero components.
 */
#include "RootServer/SiteListings/ManyVersionForms.h"

#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/Pipeline/ChecksumReceiver.h"

std::string ManyVersionKey(const ManyVersion& version) {
    return ComputeHash(ConstData(version.ToText()), GetSHA1Digest()).ToHex();
}

std::uint32_t ManyVersionCRC(const ManyVersion& version) {
    ChecksumReceiver checksum;
    checksum.Begin();
    const std::size_t count = version.GetSignificantCount();
    for (std::size_t index = 0; index < count; ++index) {
        const std::uint32_t component = version[index];
        // Shifting fixes the byte order whatever the host's own order is: component 258 gives 02
        // 01 00 00.
        const unsigned char bytes[4] = {
            static_cast<unsigned char>(component), static_cast<unsigned char>(component >> 8),
            static_cast<unsigned char>(component >> 16), static_cast<unsigned char>(component >> 24)};
        checksum.Receive(ConstData(bytes, 4));
    }
    return checksum.GetChecksum();
}
