#include "Sharewell/Files/RelativeLocation.h"

#include <string_view>
#include <vector>

FileLocation ResolveRelativeLocation(const FileLocation& base, const char* relativePath) {
    const std::string_view relative = relativePath ? relativePath : "";
    std::vector<std::string_view> kept;
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = start;
        while (end < relative.size() && !IsPathSeparator(relative[end])) {
            ++end;
        }
        const std::string_view segment = relative.substr(start, end - start);
        if (segment == "..") {
            if (!kept.empty()) {
                kept.pop_back();
            }
        } else if (!segment.empty() && segment != ".") {
            kept.push_back(segment);
        }
        start = end + 1;
    }
    FileLocation result = base;
    for (std::string_view segment : kept) {
        result = FileLocation::FileLocationJoinRange(result, ConstData(segment));
    }
    return result;
}
