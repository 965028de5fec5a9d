/*
 * Joins, splits and compares path texts as text alone, without asking the file system. Both joins
 * end in one range join that trims the name, and the leaf and the directory are cut at the same
 * last separator. Only GetSystemPath rewrites separators for the system.
 */
#include "Sharewell/Files/FileLocation.h"

#include "Sharewell/Base/TextCompare.h"

namespace {

// Position of the last separator, or npos.
std::size_t LastSeparator(const std::string& text) { return text.find_last_of("\\/"); }

}  // namespace

FileLocation FileLocation::FileLocationJoin(const FileLocation& directory, const char* name) {
    return FileLocationJoinRange(directory, ConstData(name));
}

FileLocation FileLocation::FileLocationJoin(const FileLocation& directory, ConstData name) {
    return FileLocationJoinRange(directory, name);
}

FileLocation FileLocation::FileLocationJoinRange(const FileLocation& directory, ConstData name) {
    const char* end = name.end;
    // The check against begin lets a name made of separators alone, such as "\/", shrink to
    // nothing; the join then adds no "\" and "C:\dir" comes back unchanged.
    while (end != name.begin && IsPathSeparator(end[-1])) {
        --end;
    }
    std::string joined = directory.text_;
    if (!joined.empty() && end != name.begin) {
        joined += '\\';
    }
    joined.append(name.begin, end);
    return FileLocation(std::move(joined));
}

std::string FileLocation::GetLeafName() const {
    const auto separator = LastSeparator(text_);
    return separator == std::string::npos ? std::string() : text_.substr(separator + 1);
}

FileLocation FileLocation::GetDirectory() const {
    const auto separator = LastSeparator(text_);
    if (separator == std::string::npos) {
        return FileLocation();
    }
    // Cutting before position 0 would give the empty location, so "/x" keeps its leading separator
    // and yields "/".
    if (separator == 0) {
        return FileLocation(text_.substr(0, 1));
    }
    return FileLocation(text_.substr(0, separator));
}

std::string FileLocation::GetSystemPath() const {
    std::string path = text_;
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    return path;
}

bool FileLocation::EqualsIgnoringCase(const FileLocation& a, const FileLocation& b) {
    return ::EqualsIgnoringCase(ConstData(a.text_), ConstData(b.text_));
}

std::weak_ordering operator<=>(const FileLocation& a, const FileLocation& b) {
    // Texts that differ only in ASCII case compare as 0, hence equivalent in a weak ordering
    // rather than equal in a strong one.
    const int order = CompareIgnoringCase(ConstData(a.text_), ConstData(b.text_));
    return order < 0   ? std::weak_ordering::less
           : order > 0 ? std::weak_ordering::greater
                       : std::weak_ordering::equivalent;
}
