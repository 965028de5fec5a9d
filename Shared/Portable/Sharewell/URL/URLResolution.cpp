#include "Sharewell/URL/URLResolution.h"

#include "Sharewell/URL/URLBuilder.h"
#include "Sharewell/URL/URLResolutionInternal.h"

namespace {

// "//", the user info with its "@", and the host and port as written.
void AppendAuthority(std::string& out, const URLInfo& url) {
    out += "//";
    if (url.HasUserInfo()) {
        out += url.GetUserInfo().view();
        out += '@';
    }
    out += url.GetAuthority().view();
}

std::string_view PathText(const URLInfo& url) { return url.HasPath() ? url.GetPath().view() : std::string_view(); }

// RFC 3986 section 5.2.3: the base path up to its last "/", then the
// reference's path; "/" alone stands for an empty path under an authority.
std::string MergePaths(const URLInfo& base, std::string_view referencePath) {
    const std::string_view basePath = PathText(base);
    std::string merged;
    if (base.HasAuthority() && basePath.empty()) {
        merged = "/";
    } else {
        const std::size_t slash = basePath.rfind('/');
        if (slash != std::string_view::npos) merged = basePath.substr(0, slash + 1);
    }
    merged += referencePath;
    return merged;
}

}  // namespace

std::string RemoveDotSegments(std::string_view input) {
    std::string output;
    // Drops the last segment of the output and its preceding "/".
    auto dropLastSegment = [&output] {
        const std::size_t slash = output.rfind('/');
        output.erase(slash == std::string::npos ? 0 : slash);
    };
    while (!input.empty()) {
        if (input.starts_with("../")) {
            input.remove_prefix(3);
        } else if (input.starts_with("./")) {
            input.remove_prefix(2);
        } else if (input.starts_with("/./")) {
            input.remove_prefix(2);
        } else if (input == "/.") {
            input = "/";
        } else if (input.starts_with("/../")) {
            input.remove_prefix(3);
            dropLastSegment();
        } else if (input == "/..") {
            input = "/";
            dropLastSegment();
        } else if (input == "." || input == "..") {
            input = {};
        } else {
            // Moves the first segment, with its leading "/" if any, to the output.
            const std::size_t next = input.find('/', 1);
            const std::size_t length = next == std::string_view::npos ? input.size() : next;
            output += input.substr(0, length);
            input.remove_prefix(length);
        }
    }
    return output;
}

std::string ResolveReference(const URLInfo& reference, const URLInfo& base) {
    if (reference.HasScheme()) return reference.GetText().ToString();
    if (!base.HasScheme()) throw NeedAbsolute();
    if (!base.HasAuthority() && !base.HasAbsolutePath()) throw OpaqueError();

    std::string out = base.GetScheme().ToString();
    out += ':';

    const std::string_view referencePath = PathText(reference);
    std::string path;
    const URLInfo* query = &reference;
    if (reference.HasAuthority()) {
        AppendAuthority(out, reference);
        path = RemoveDotSegments(referencePath);
    } else {
        if (base.HasAuthority()) AppendAuthority(out, base);
        if (referencePath.empty()) {
            path = PathText(base);
            if (!reference.HasQuery()) query = &base;
        } else if (referencePath.starts_with('/')) {
            path = RemoveDotSegments(referencePath);
        } else {
            path = RemoveDotSegments(MergePaths(base, referencePath));
        }
    }
    out += path;

    if (query->HasQuery()) {
        out += '?';
        out += query->GetQuery().view();
    }
    if (reference.HasFragment()) {
        out += '#';
        out += reference.GetFragment().view();
    } else if (reference.GetText().empty() && base.HasFragment()) {
        out += '#';
        out += base.GetFragment().view();
    }
    return out;
}

std::string ResolveURL(ConstData reference, ConstData base) {
    const URLInfo referenceInfo(reference);
    if (referenceInfo.HasScheme()) return reference.ToString();
    return ResolveReference(referenceInfo, URLInfo(base));
}

std::string ResolveEscapedPath(ConstData base, ConstData path) {
    const std::string escaped = EscapeURLSegmentText(path);
    return ResolveReference(URLInfo(ConstData(escaped)), URLInfo(base));
}
