/*
 * Turns a failed condition into one line for the "critical" log, cutting the source path down to
 * its part inside the source tree.
 */
#include "Sharewell/Log/RequirementCheck.h"

#include <cstring>
#include <string_view>

#include "Sharewell/Base/TextFormat.h"
#include "Sharewell/Log/LogManager.h"

namespace {

const char* const criticalLog = "critical";

// The source tree's root as the compiler spells it, taken from this file's own path.
std::string_view SourceTreeRoot() {
    constexpr std::string_view thisFile = __FILE__;
    constexpr std::string_view inTree = "Shared/Portable/Sharewell/Log/RequirementCheck.cpp";
    // A path of "/src/" followed by the in-tree part gives the root "/src/".
    if (thisFile.size() >= inTree.size() && thisFile.ends_with(inTree))
        return thisFile.substr(0, thisFile.size() - inTree.size());
    // With an empty root, paths are reported whole.
    return {};
}

const char* PathInSourceTree(const char* sourcePath) {
    std::string_view root = SourceTreeRoot();
    // The root view has no terminator of its own, so its size bounds the comparison.
    if (!root.empty() && std::strncmp(sourcePath, root.data(), root.size()) == 0) return sourcePath + root.size();
    return sourcePath;
}

}  // namespace

void ReportRequirementFailure(const char* condition, const char* sourcePath, unsigned line) noexcept {
    try {
        // A disabled log ends the call before any text is formatted.
        if (!LogManager::IsLogEnabled(criticalLog)) return;
        std::string text = FormatToString("REQUIREMENT FAILURE: %s (%s:%u)", condition ? condition : "",
                                          sourcePath ? PathInSourceTree(sourcePath) : "", line);
        LogManager::Instance().WriteLine(criticalLog, text);
    } catch (...) {
        // A failed check never disturbs its caller.
    }
}
