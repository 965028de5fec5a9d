/*
 * Turns addresses into lists of decoded path segments, and those into regular files below a site's
 * folder. Addresses are split at separators before they are decoded, so an escaped separator
 * cannot add a level; DecodedSegments holds that rule and ResolveSiteAddress applies it piece by
 * piece. SiteFile then checks the joined segments against the real folder, and ReadAtMost reads
 * what it finds under a size limit. Bad input and file errors are mostly answered with an empty
 * result rather than an exception. SiteFilesVersion stands apart and condenses the state of a
 * whole folder into one text.
 */
#include "WebReports/Pages/RelevancePages/SiteFilePaths.h"

#include <sodium.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Base/TextURL.h"
#include "Sharewell/Files/RelativeLocation.h"

bool DecodedSegments(std::string_view path, std::vector<std::string>& segments) {
    segments.clear();
    // The bound is <= so that the piece after a last slash is seen too: "a/" gives "a" and then an
    // empty segment, which is refused, and so is an empty path.
    for (std::size_t at = 0; at <= path.size();) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        const std::string segment = URLDecodeToString(ConstData(path.substr(at, end - at)));
        if (segment.empty() || segment == "." || segment == ".." ||
            segment.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
            return false;
        segments.push_back(segment);
        at = end + 1;
    }
    return !segments.empty();
}

std::optional<std::vector<std::string>> ResolveSiteAddress(std::vector<std::string> folder, std::string_view address) {
    // The cut comes before decoding, so an escaped "%3F" stays part of the file's name.
    const std::string_view path = address.substr(0, address.find_first_of("?#"));
    std::vector<std::string> given;
    for (std::size_t at = 0; at <= path.size();) {
        const std::size_t end = std::min(path.find_first_of("/\\", at), path.size());
        const std::string_view raw = path.substr(at, end - at);
        at = end + 1;
        // Decoded for the comparison, so that "%2e%2e" climbs just as ".." does. From the folder
        // {"docs"}, "../img/a.png?x" pops "docs" and gives {"img", "a.png"}; one more ".." would
        // find the folder empty and give none.
        const std::string decoded = AsciiLowerCased(URLDecodeToString(ConstData(raw)));
        if (raw.empty() || decoded == ".") continue;
        if (decoded == "..") {
            if (folder.empty()) return std::nullopt;
            folder.pop_back();
            continue;
        }
        if (!DecodedSegments(raw, given)) return std::nullopt;
        // raw holds no slash, so DecodedSegments gives exactly one segment when it succeeds.
        folder.push_back(given.front());
    }
    if (folder.empty()) return std::nullopt;
    return folder;
}

std::string JoinedSegments(const std::vector<std::string>& segments) {
    std::string joined;
    for (const std::string& segment : segments) joined += (joined.empty() ? "" : "/") + segment;
    return joined;
}

std::optional<FileLocation> SiteFile(const FileLocation& folder, const std::vector<std::string>& segments) {
    try {
        const FileLocation file = ResolveInsideFolder(folder, JoinedSegments(segments).c_str());
        std::error_code error;
        // A folder or a missing file gives none here; a path that cannot be resolved inside the
        // folder ends in the catch below.
        if (!std::filesystem::is_regular_file(file.GetSystemPath(), error)) return std::nullopt;
        return file;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> ReadAtMost(const FileLocation& file, std::size_t largest) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file.GetSystemPath(), error);
    if (error || size > largest) return std::nullopt;
    std::ifstream in(file.GetSystemPath(), std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // A file that could not be opened, or that became shorter since its size was taken, fails here
    // instead of giving padded bytes.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
    return bytes;
}

std::string EndingOf(std::string_view leaf) {
    // The last dot counts: "a.tar.GZ" gives "gz", and "a." gives the same empty text as a name
    // without a dot.
    const std::size_t dot = leaf.rfind('.');
    return dot == std::string_view::npos ? std::string() : AsciiLowerCased(std::string(leaf.substr(dot + 1)));
}

std::string SiteFilesVersion(const FileLocation& siteFolder) {
    std::error_code error;
    const std::filesystem::path root(siteFolder.GetSystemPath());
    std::filesystem::recursive_directory_iterator entry(root, error);
    if (error) return std::string();
    // Each file by its path, size and time, in an order of their own.
    std::vector<std::string> files;
    for (; entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
        if (error) return std::string();
        if (!entry->is_regular_file(error)) continue;
        const std::uintmax_t size = entry->file_size(error);
        const auto time = entry->last_write_time(error).time_since_epoch().count();
        if (error) return std::string();
        files.push_back(entry->path().lexically_relative(root).string() + '\0' + std::to_string(size) + " " +
                        std::to_string(time));
    }
    // The order in which a directory is walked is unspecified; sorting makes the same files give
    // the same version.
    std::sort(files.begin(), files.end());
    [[maybe_unused]] const int ready = sodium_init();
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES);
    // The added 1 takes in the terminating NUL, which keeps neighbouring entries apart in the
    // hash.
    for (const std::string& file : files)
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(file.c_str()), file.size() + 1);
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash_final(&state, digest, sizeof digest);
    std::string version;
    // Two hex digits a byte, high half first: 0xA7 becomes "a7".
    for (const unsigned char byte : digest) {
        version += "0123456789abcdef"[byte >> 4];
        version += "0123456789abcdef"[byte & 15];
    }
    return version;
}
