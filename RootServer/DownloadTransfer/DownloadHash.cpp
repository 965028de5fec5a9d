#include "RootServer/DownloadTransfer/DownloadHash.h"

#include <algorithm>
#include <cctype>

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"

const EVP_MD* FindDownloadDigest(const std::string& algorithm) {
    if (algorithm.empty() || EqualsIgnoringCase(ConstData(algorithm), ConstData("sha1"))) return GetSHA1Digest();
    if (EqualsIgnoringCase(ConstData(algorithm), ConstData("sha256"))) return GetSHA256Digest();
    return nullptr;
}

bool IsHashValueGiven(const std::string& value) {
    return !value.empty() && !EqualsIgnoringCase(ConstData(value), ConstData("null"));
}

bool IsWellFormedHashValue(const std::string& algorithm, const std::string& value) {
    const EVP_MD* digest = FindDownloadDigest(algorithm);
    if (!digest || value.size() != static_cast<std::size_t>(EVP_MD_get_size(digest)) * 2) return false;
    return std::all_of(value.begin(), value.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

std::string ComputeFileDigestText(const FileLocation& location, const EVP_MD* digest) {
    return ComputeFileHash(location, digest).ToHex();
}

bool HashTextsEqual(const std::string& a, const std::string& b) {
    return EqualsIgnoringCase(ConstData(a), ConstData(b));
}
