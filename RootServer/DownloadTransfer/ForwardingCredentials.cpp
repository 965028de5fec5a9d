#include "RootServer/DownloadTransfer/ForwardingCredentialsInternal.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/Files/UniqueNames.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "Sharewell/Pipeline/HexCodec.h"

namespace {

constexpr const char* kSecretName = "forwarding-secret";
constexpr std::size_t kSecretBytes = 32;
constexpr std::size_t kNonceBytes = 16;

std::string SystemText(int code) { return std::generic_category().message(code); }

bool IsLowerHex(const std::string& text, std::size_t length) {
    if (text.size() != length) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

std::string RandomHex(std::size_t count) {
    std::vector<unsigned char> bytes(count);
    if (RAND_bytes(bytes.data(), static_cast<int>(count)) != 1)
        throw ForwardingSecretError("No random bytes for the forwarding service's secret");
    return HexEncodeToString(ConstData(bytes.data(), count));
}

std::string ModeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Only this account's: owned by it, nothing for group and others.
void RequireOwnFile(const struct stat& status, const std::string& path, bool folder) {
    if (status.st_uid != ::geteuid())
        throw ForwardingSecretError(path + " belongs to the account " + std::to_string(status.st_uid) +
                                    ", not to this program's " + std::to_string(::geteuid()));
    if (!folder && (status.st_mode & 077) != 0)
        throw ForwardingSecretError(path + " is open to other accounts (mode " + ModeText(status.st_mode) +
                                    "); remove it and a new secret is made");
}

std::string SecretPath(const FileLocation& folder) { return folder.GetSystemPath() + "/" + kSecretName; }

// The secret's text when the file is there; empty when it is missing.
std::string ReadSecretFile(const std::string& path) {
    DescriptorHandle file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.IsOpen()) {
        if (errno == ENOENT) return {};
        throw ForwardingSecretError("Cannot open " + path + ": " + SystemText(errno));
    }
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        throw ForwardingSecretError(path + " is not a plain file");
    RequireOwnFile(status, path, false);
    char buffer[256];
    const ssize_t count = ::read(file.Get(), buffer, sizeof buffer);
    if (count < 0) throw ForwardingSecretError("Cannot read " + path + ": " + SystemText(errno));
    std::string text(buffer, static_cast<std::size_t>(count));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!IsLowerHex(text, kSecretBytes * 2))
        throw ForwardingSecretError(path + " holds no secret; remove it and a new one is made");
    return text;
}

// Writes a new secret under a name of its own, then links it to the
// secret's name, which never replaces one there already: when two programs
// make one at once, both go on with the one that got the name.
void MakeSecretFile(const FileLocation& folder, const std::string& path) {
    FileLocation made;
    DescriptorHandle file = CreateUniqueFile(folder, "secret", made, 0600);
    const std::string madePath = made.GetSystemPath();
    const std::string text = RandomHex(kSecretBytes) + "\n";
    const bool written =
        ::write(file.Get(), text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(file.Get()) == 0;
    const int writeError = errno;
    file.Close();
    const bool linked = written && (::link(madePath.c_str(), path.c_str()) == 0 || errno == EEXIST);
    const int linkError = errno;
    ::unlink(madePath.c_str());
    if (!written) throw ForwardingSecretError("Cannot write " + madePath + ": " + SystemText(writeError));
    if (!linked) throw ForwardingSecretError("Cannot make " + path + ": " + SystemText(linkError));
}

std::string Signature(const std::string& secret, const std::string& message) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
              reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length))
        throw ForwardingSecretError("Cannot sign a forwarding request");
    return HexEncodeToString(ConstData(digest, length));
}

std::string SignedText(std::int64_t time, const std::string& nonce, const std::string& plugIn,
                       const std::string& requestType, const std::string& url) {
    return "v1\n" + plugIn + "\n" + std::to_string(time) + "\n" + nonce + "\n" + requestType + "\n" + url;
}

std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::vector<std::string> SplitOnSpaces(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t space = text.find(' ', start);
        const std::size_t end = space == std::string::npos ? text.size() : space;
        parts.push_back(text.substr(start, end - start));
        if (space == std::string::npos) break;
        start = space + 1;
    }
    return parts;
}

}  // namespace

FileLocation ForwardingServiceFolder() {
    const std::string path = DataDirectory() + "/GatherService";
    std::error_code ignored;
    std::filesystem::create_directories(DataDirectory(), ignored);
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw ForwardingSecretError("Cannot make " + path + ": " + SystemText(errno));
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        throw ForwardingSecretError("Cannot read " + path + ": " + SystemText(errno));
    if (!S_ISDIR(status.st_mode)) throw ForwardingSecretError(path + " is not a folder");
    RequireOwnFile(status, path, true);
    if ((status.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0)
        throw ForwardingSecretError("Cannot close " + path + " to other accounts: " + SystemText(errno));
    return FileLocation(path);
}

std::string ReadForwardingSecret() {
    const FileLocation folder = ForwardingServiceFolder();
    const std::string path = SecretPath(folder);
    std::string secret = ReadSecretFile(path);
    if (!secret.empty()) return secret;
    MakeSecretFile(folder, path);
    secret = ReadSecretFile(path);
    if (secret.empty()) throw ForwardingSecretError(path + " went away as it was made");
    return secret;
}

std::string MakeForwardingAuthorization(const std::string& secret, std::int64_t time, const std::string& nonce,
                                        const std::string& plugIn, const std::string& requestType,
                                        const std::string& url) {
    return "v1 " + std::to_string(time) + " " + nonce + " " +
           Signature(secret, SignedText(time, nonce, plugIn, requestType, url));
}

std::string SignForwardingRequest(const std::string& plugIn, const std::string& requestType, const std::string& url) {
    return MakeForwardingAuthorization(ReadForwardingSecret(), Now(), RandomHex(kNonceBytes), plugIn, requestType, url);
}

void ForwardingRequestVerifier::Verify(const std::string& authorization, const std::string& plugIn,
                                       const std::string& requestType, const std::string& url) {
    if (authorization.empty()) throw ForwardingRequestRefused("The request carries no signature");
    Verify(authorization, plugIn, requestType, url, ReadForwardingSecret(), Now());
}

void ForwardingRequestVerifier::Verify(const std::string& authorization, const std::string& plugIn,
                                       const std::string& requestType, const std::string& url,
                                       const std::string& secret, std::int64_t now) {
    const std::vector<std::string> parts = SplitOnSpaces(authorization);
    if (parts.size() != 4 || parts[0] != "v1" || parts[1].empty() || parts[1].size() > 18 ||
        parts[1].find_first_not_of("0123456789") != std::string::npos || !IsLowerHex(parts[2], kNonceBytes * 2) ||
        !IsLowerHex(parts[3], 64))
        throw ForwardingRequestRefused("The request's signature is malformed");
    const std::int64_t time = std::stoll(parts[1]);
    if (time < now - kForwardingSignatureWindowSeconds || time > now + kForwardingSignatureWindowSeconds)
        throw ForwardingRequestRefused("The request's signature is of another time (" + parts[1] + ", now " +
                                       std::to_string(now) + ")");
    const std::string expected = Signature(secret, SignedText(time, parts[2], plugIn, requestType, url));
    if (CRYPTO_memcmp(expected.data(), parts[3].data(), expected.size()) != 0)
        throw ForwardingRequestRefused("The request's signature does not match");
    std::lock_guard<std::mutex> lock(mutex_);
    while (!byTime_.empty() && byTime_.front().first < now - kForwardingSignatureWindowSeconds) {
        seen_.erase(byTime_.front().second);
        byTime_.pop_front();
    }
    if (!seen_.insert(parts[2]).second) throw ForwardingRequestRefused("The request's signature was used before");
    byTime_.emplace_back(time, parts[2]);
}
