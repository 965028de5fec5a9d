#pragma once
// Checks of conditions that must hold at a point of the code. A failed check
// writes "REQUIREMENT FAILURE: <condition> (<source path>:<line>)" to the log
// "critical" when that log is enabled, and execution goes on: nothing throws.
//
//     REQUIREMENT(index < columnCount);

// Writes the failure line; the source path is shown relative to the source tree.
void ReportRequirementFailure(const char* condition, const char* sourcePath, unsigned line) noexcept;

inline void LogRequirementFailure(const char* condition, const char* sourcePath, unsigned line) noexcept {
    ReportRequirementFailure(condition, sourcePath, line);
}

// Reports a false condition and answers it, so callers may branch on it too.
inline bool RequirementCheck(bool holds, const char* condition, const char* sourcePath, unsigned line) noexcept {
    if (!holds) ReportRequirementFailure(condition, sourcePath, line);
    return holds;
}

#define REQUIREMENT(condition) RequirementCheck(static_cast<bool>(condition), #condition, __FILE__, __LINE__)
#define CheckRequirement(condition) REQUIREMENT(condition)
