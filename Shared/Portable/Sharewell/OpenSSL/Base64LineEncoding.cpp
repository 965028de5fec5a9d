/*
 * Encodes bytes as unpadded base64 with OpenSSL's block encoder; EncodeBase64Lines cuts its input
 * into slices, turns each into a line with EncodeBase64Line and frames the result with line ends.
 */
#include "Sharewell/OpenSSL/Base64LineEncoding.h"

#include <algorithm>

#include <openssl/evp.h>

std::string EncodeBase64Line(ConstData bytes, bool withCR) {
    // EVP_EncodeBlock also writes a terminating NUL, hence the extra byte: 4 input bytes need 8 +
    // 1. The resize to the returned length drops it again.
    std::string line(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(line.data()), bytes.bytes(), static_cast<int>(bytes.size()));
    line.resize(static_cast<std::size_t>(length));
    while (!line.empty() && line.back() == '=') line.pop_back();
    if (withCR) line += '\r';
    line += '\n';
    return line;
}

std::string EncodeBase64Lines(ConstData bytes) {
    std::string text = "\n";
    // 48 is a multiple of 3, so only the last slice can produce padding to strip. Empty input
    // skips the loop and gives "\n\n".
    for (std::size_t offset = 0; offset < bytes.size(); offset += kBase64BytesPerLine) {
        const std::size_t count = std::min(kBase64BytesPerLine, bytes.size() - offset);
        text += EncodeBase64Line(ConstData(bytes.bytes() + offset, count), false);
    }
    return text + "\n";
}
