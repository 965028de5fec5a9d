#pragma once
// Readable crash reports: one text file per uncaught failure with the time,
// the process, the exception's class and message and the stack at the throw.

#include <ctime>
#include <string>
#include <vector>

struct CrashReport {
    std::string exceptionClass;      // demangled, e.g. "NumeralTooLarge"
    std::string message;             // what() of a standard exception
    bool stackRecorded = false;      // false when the throw was not recorded
    std::vector<std::string> stack;  // one line per frame, innermost first
};

// The report for the exception being handled; call only inside a handler.
CrashReport DescribeCurrentExceptionForReport();

// Writes the report into the folder (created with its parents when missing)
// as "<program>-<YYYYMMDD>-<HHMMSS>-<pid>.txt" and returns the file's path.
// Throws CrashReportError when it cannot be written.
std::string WriteCrashReport(const CrashReport& report, const std::string& folder);
