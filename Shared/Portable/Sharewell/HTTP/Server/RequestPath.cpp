/*
 * Turns request text into an open descriptor in three steps that callers chain. DecodeRequestPath
 * takes the path part that RequestURLPath cuts from the URL and decodes it segment by segment,
 * JoinUnderRoot appends the segments of a relative path to the root, and OpenUnderRoot opens the
 * result. The first two work on text alone and write their output only on success. Symbolic links
 * come into play only in the last step, where the kernel confines the look-up or, without openat2,
 * the opened file's real path is compared with the root's.
 */
#include "Sharewell/HTTP/Server/RequestPath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>

#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"

namespace {

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           EqualsIgnoringCase(ConstData(text.substr(0, prefix.size())), ConstData(prefix));
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Decodes one raw segment; false when it is refused.
bool DecodeSegment(std::string_view raw, std::string& decoded) {
    decoded.clear();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '%') {
            // Both digits must lie inside the segment: in "a%4" the "%" is at 1 and 1 + 2 reaches
            // the size 3, so it is refused, while "%41" passes and gives 4 * 16 + 1 = 65, "A".
            if (i + 2 >= raw.size() || !IsHexDigit(raw[i + 1]) || !IsHexDigit(raw[i + 2])) return false;
            c = static_cast<char>(HexDigitValue(raw[i + 1]) * 16 + HexDigitValue(raw[i + 2]));
            i += 2;
            if (c == '/' || c == '\\' || c == '\0') return false;
        } else if (c == '\\') {
            return false;
        }
        decoded += c;
    }
    // Tested after decoding, so "%2e%2e" is caught like "..". Decoding runs once: "%252e" becomes
    // the plain name "%2e".
    return decoded != "." && decoded != "..";
}

// The root as JoinUnderRoot starts every path with: "/" separators, no
// trailing one.
std::string NormalizedRoot(std::string_view root) {
    std::string result(root);
    // Separators are turned before the trim, so a trailing "\" goes too; a lone "/" stays, as the
    // file-system root.
    for (char& c : result) {
        if (c == '\\') c = '/';
    }
    while (result.size() > 1 && result.back() == '/') result.pop_back();
    return result;
}

// The real path of an open descriptor or a path; empty when it has none.
std::string RealPath(const std::string& path) {
    // With a null buffer realpath allocates the result, which must be released with free.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

}  // namespace

std::string_view RequestURLPath(std::string_view url) {
    if (StartsWithIgnoringCase(url, "http://") || StartsWithIgnoringCase(url, "https://")) {
        const std::size_t authority = url.find("//") + 2;
        const std::size_t pathStart = url.find_first_of("/?#", authority);
        if (pathStart == std::string_view::npos || url[pathStart] != '/') return "/";
        url.remove_prefix(pathStart);
    } else if (url.empty() || url.front() != '/') {
        return {};
    }
    return url.substr(0, url.find_first_of("?#"));
}

bool DecodeRequestPath(std::string_view url, std::string& path) {
    const std::string_view raw = RequestURLPath(url);
    if (raw.empty()) return false;
    std::string result;
    std::string segment;
    std::size_t position = 1;
    while (position <= raw.size()) {
        // Without a further "/" the segment runs to the end, and position then passes raw.size(),
        // which ends the loop. For "/a/" the last segment starts at 3, is empty and is skipped.
        const std::size_t end = std::min(raw.find('/', position), raw.size());
        const std::string_view rawSegment = raw.substr(position, end - position);
        position = end + 1;
        if (rawSegment.empty()) continue;
        if (!DecodeSegment(rawSegment, segment)) return false;
        result += '/';
        result += segment;
    }
    path = result.empty() ? "/" : result;
    return true;
}

bool JoinUnderRoot(std::string_view root, std::string_view relative, std::string& full) {
    if (root.empty()) return false;
    std::string result = NormalizedRoot(root);
    bool named = false;
    std::size_t position = 0;
    while (position < relative.size()) {
        std::size_t end = relative.find_first_of("/\\", position);
        if (end == std::string_view::npos) end = relative.size();
        const std::string_view segment = relative.substr(position, end - position);
        position = end + 1;
        if (segment.empty()) continue;
        // Nothing is percent-decoded here, so "%2e%2e" counts as an ordinary name.
        if (segment == "." || segment == ".." || segment.find('\0') != std::string_view::npos) return false;
        // Only a root of "/" already ends in a separator.
        if (result.back() != '/') result += '/';
        result += segment;
        named = true;
    }
    if (!named) return false;
    full = std::move(result);
    return true;
}

int OpenUnderRoot(std::string_view root, const std::string& full, int flags) {
    const std::string base = NormalizedRoot(root);
    std::string_view relative(full);
    if (relative.compare(0, base.size(), base) != 0) {
        errno = EXDEV;
        return -1;
    }
    relative.remove_prefix(base.size());
    while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
    const DescriptorHandle folder(::open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0) return -1;
    const std::string name(relative);
    // Zeroed because openat2 rejects stray values, such as a mode without a creating flag.
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    // A look-up that climbs out of a folder ("..", or a link to it) fails
    // with EAGAIN when anything on the machine was renamed meanwhile: it is
    // tried again, a few times.
    long opened = -1;
    for (int attempt = 0; attempt < 16; ++attempt) {
        opened = ::syscall(SYS_openat2, folder.Get(), name.c_str(), &how, sizeof how);
        if (opened >= 0 || errno != EAGAIN) break;
    }
    // Only ENOSYS goes on to the fallback; other errors, including EAGAIN after the sixteenth
    // attempt, reach the caller in errno.
    if (opened >= 0 || errno != ENOSYS) return static_cast<int>(opened);
    // A kernel without openat2: open, then compare where the file really is.
    DescriptorHandle file(::openat(folder.Get(), name.c_str(), flags | O_CLOEXEC));
    if (file.Get() < 0) return -1;
    // The root is resolved as well, since it may itself lead through a link and would then not
    // match the file's real path.
    const std::string realRoot = RealPath(base);
    const std::string realFile = RealPath("/proc/self/fd/" + std::to_string(file.Get()));
    // The character after the prefix must be "/", or root "/srv/www" would accept "/srv/www2/x".
    // Root "/" is exempt, as its prefix already includes the separator.
    if (realRoot.empty() || realFile.size() <= realRoot.size() || realFile.compare(0, realRoot.size(), realRoot) != 0 ||
        (realRoot != "/" && realFile[realRoot.size()] != '/')) {
        errno = EXDEV;
        return -1;
    }
    return file.Release();
}
