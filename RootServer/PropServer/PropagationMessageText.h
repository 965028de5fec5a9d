/*
 * Assembles message texts as plain strings, field by field. MessageText writes the header and,
 * when there are file parts, a multipart body whose contents pass through Base64Lines. Compressed
 * then turns a finished text into a compressed file's bytes by way of a scratch file. A test that
 * wants a signature has to add it between these two steps.
 */
#pragma once
// Propagation messages as the administration tool writes them, for tests
// and benchmarks: the message text with CR LF lines (signed afterwards) and
// the compressed form a 1.2 client posts.

#include <openssl/evp.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Sharewell/Compressed/CompressedFileWriter.h"
#include "Sharewell/Time/Instant.h"
#include "Sharewell/Time/TimeText.h"

namespace propagation_test {

inline constexpr char kGatherURL[] = "http://server:52311/cgi-bin/vngather.exe/actionsite";
inline constexpr char kGatherLocation[] = "http://server:52311/vnsites/";
inline constexpr char kPlugInPath[] = "/cgi-bin/VNPropServer/VNPropServer.exe";
// Contains a blank, so the Content-Type field has to quote it.
inline constexpr char kPartBoundary[] = "propagation parts";

inline std::string ReadText(const std::string& path) {
    // Binary mode keeps CR LF and compressed bytes unchanged. A file that cannot be opened reads
    // as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Base64 in lines of 76 characters, each ended by CR LF.
inline std::string Base64Lines(const std::string& bytes) {
    // Four characters for every three bytes begun, plus the NUL that EVP_EncodeBlock appends: 5
    // bytes need 4 * 2 + 1 = 9. The returned length, here 8, leaves the NUL out, and the resize
    // drops it.
    std::string encoded(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    encoded.resize(static_cast<std::size_t>(length));
    std::string lines;
    // The last line may be shorter, and empty content gives no line at all.
    for (std::size_t at = 0; at < encoded.size(); at += 76) lines += encoded.substr(at, 76) + "\r\n";
    return lines;
}

// Tests fill this by position, so the order of the fields matters. An encoding other than exactly
// "base64" makes the reader skip the part.
struct FilePart {
    std::string name;
    std::string content;
    Instant time = Instant(1765620000000000);
    std::string encoding = "base64";
};

// The site numbers at 0 and an empty custom tag leave their fields out of the message altogether.
struct MessageOptions {
    std::string protocolVersion = "1.2";
    std::string siteName = "actionsite";
    std::uint32_t operatorSiteNumber = 0;
    std::string customSiteTag;
    std::uint32_t minimumSiteVersion = 0;
    std::string requestType;  // the type name as sent; the handler's when empty
    bool omitRequest = false;
};

// The message text (CR LF lines) before signing.
inline std::string MessageText(const std::string& type, std::uint32_t token, const std::vector<FilePart>& parts,
                               const MessageOptions& options = {}) {
    std::string text;
    if (!options.omitRequest) text += "X-PatchelSitePropagationRequest: " + type + "\r\n";
    // Written even when it is 0, as in a first GetTokenAndLock.
    text += "X-PatchelSitePropagationToken: " + std::to_string(token) + "\r\n";
    text += "X-PatchelSitePropagationSiteName: " + options.siteName + "\r\n";
    text += "X-PatchelSitePropagationProtocolVersion: " + options.protocolVersion + "\r\n";
    if (options.minimumSiteVersion != 0) {
        text += "X-PatchelSitePropagationMinSiteVersion: " + std::to_string(options.minimumSiteVersion) + "\r\n";
    }
    if (options.operatorSiteNumber != 0) {
        text += "X-ActionSitePropagationOpSiteNumber: " + std::to_string(options.operatorSiteNumber) + "\r\n";
    }
    if (!options.customSiteTag.empty()) {
        text += "X-ActionSitePropagationCustomSiteTag: " + options.customSiteTag + "\r\n";
    }
    // The empty line ends the header, and no body follows.
    if (parts.empty()) return text + "Content-Type: text/plain\r\n\r\n";
    text += std::string("Content-Type: multipart/related; boundary=\"") + kPartBoundary + "\"\r\n\r\n";
    for (const FilePart& part : parts) {
        // The leading CR LF belongs to the delimiter, not to the content before it.
        text += std::string("\r\n--") + kPartBoundary + "\r\n";
        text += "Content-Disposition: attachment; filename=\"" + part.name + "\"\r\n";
        text += "Content-Type: application/octet-stream\r\n";
        text += "Content-Transfer-Encoding: " + part.encoding + "\r\n";
        text += "Modification-Time: " + FormatInstant(part.time, 0) + "\r\n\r\n";
        text += Base64Lines(part.content);
    }
    return text + "\r\n--" + kPartBoundary + "--\r\n";
}

// A compressed file of the bytes, as a 1.2 client sends its messages.
inline std::string Compressed(const std::string& folder, const std::string& bytes) {
    // The name is fixed, so calls for the same folder must not overlap.
    const std::string path = folder + "/compressed.tmp";
    {
        // The inner block destroys the writer before the file is read back.
        CompressedFileWriter writer{FileLocation(path)};
        writer.Receive(ConstData(bytes));
        writer.End();
        writer.Close();
    }
    std::string compressed = ReadText(path);
    std::filesystem::remove(path);
    return compressed;
}

}  // namespace propagation_test
