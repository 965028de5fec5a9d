/*
 * Turns the exception being handled into a CrashReport and stores it as a text file.
 * DescribeCurrentExceptionForReport gathers class, message and the recorded stack inside the
 * handler; WriteCrashReport adds time, process, thread and executable, has FormatCrashReport lay
 * out the text and puts it in a file of its own. Failures to create the folder or write the file
 * surface as CrashReportError.
 */
#include "Platform/Crash/CrashReport.h"

#include "Platform/Crash/CrashReportError.h"
#include "Platform/Crash/CrashReportInternal.h"
#include "Platform/Crash/ThrowStack.h"
#include "Sharewell/Base/DescriptorHandle.h"

#include <cxxabi.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>

namespace {

// The demangler returns memory from malloc, hence std::free as the deleter. If it fails, the
// mangled name is used.
std::string DemangledName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && text ? std::string(text.get()) : std::string(type.name());
}

// Local time with its offset from UTC, so the text depends on the process's time zone.
std::string FormatTime(std::time_t when) {
    std::tm local{};
    ::localtime_r(&when, &local);
    char text[64];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S %z", &local);
    return text;
}

std::string ExecutablePath() {
    char buffer[4096];
    // readlink adds no terminating zero, so the returned length bounds the string.
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer));
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string("unknown");
}

void WriteAll(int fd, const std::string& text, const std::string& path) {
    size_t done = 0;
    while (done < text.size()) {
        // A write may take only part of the text: if 100 of 300 bytes were taken, the next call
        // starts at byte 100. An interrupted call is repeated from the same place.
        ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0)
            throw CrashReportError("The crash report " + path + " cannot be written: " + std::strerror(errno));
        done += static_cast<size_t>(written);
    }
}

}  // namespace

// Without a current exception the bare throw below would end the program through std::terminate.
CrashReport DescribeCurrentExceptionForReport() {
    CrashReport report;
    // The runtime may give no type, for instance for an exception that is not from C++.
    const std::type_info* type = abi::__cxa_current_exception_type();
    report.exceptionClass = type ? DemangledName(*type) : std::string("unknown");
    try {
        // Rethrowing is how the handler gets at the object without knowing its type. It does not
        // pass through __cxa_throw, so it takes no record of its own that would displace the
        // original stack.
        throw;
    } catch (const std::exception& error) {
        report.message = error.what();
    } catch (...) {
        report.message = "No diagnostic message available";
    }
    ThrowStack stack;
    // Records are kept per thread, so the stack is found only on the thread that threw. A throw
    // made while recording was off still has a record, but with no frames, and counts as not
    // recorded.
    if (FindThrowStackOfCurrentException(stack) && stack.frameCount > 0) {
        report.stackRecorded = true;
        report.stack = DescribeStackFrames(stack);
    }
    return report;
}

std::string FormatCrashReport(const CrashReport& report, std::time_t when, const std::string& processName,
                              long processId, long threadId, const std::string& executable) {
    std::string text = "Crash report\n";
    text += "Time: " + FormatTime(when) + "\n";
    text += "Process: " + processName + " (process " + std::to_string(processId) + ", thread " +
            std::to_string(threadId) + ")\n";
    text += "Executable: " + executable + "\n";
    text += "Exception class: " + report.exceptionClass + "\n";
    text += "Message: " + report.message + "\n";
    if (report.stackRecorded) {
        text += "Stack at the throw:\n";
        for (const std::string& frame : report.stack) text += "  " + frame + "\n";
    } else {
        text += "Stack at the throw: not recorded\n";
    }
    return text;
}

std::string WriteCrashReport(const CrashReport& report, const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw CrashReportError("The crash report folder " + folder + " cannot be created: " + error.message());

    // One reading of the clock serves both the text and the file name, so the two agree.
    const std::time_t now = std::time(nullptr);
    const long processId = static_cast<long>(::getpid());
    const std::string processName = program_invocation_short_name;
    const std::string text = FormatCrashReport(report, now, processName, processId,
                                               static_cast<long>(::syscall(SYS_gettid)), ExecutablePath());
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
    // For program vntsample, process 77, at 86400 seconds in UTC this ends in
    // "vntsample-19700102-000000-77".
    const std::string stem = folder + "/" + processName + "-" + stamp + "-" + std::to_string(processId);

    // Two reports of one process within a second share a stem; the second gets "-2", and the last
    // name tried ends in "-99".
    for (int attempt = 1; attempt < 100; ++attempt) {
        std::string path = stem + (attempt == 1 ? std::string() : "-" + std::to_string(attempt)) + ".txt";
        // O_EXCL makes the check for a free name and the creation one step, so an existing report
        // is never overwritten.
        DescriptorHandle fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (!fd.IsOpen() && errno == EEXIST) continue;
        if (!fd.IsOpen())
            throw CrashReportError("The crash report " + path + " cannot be created: " + std::strerror(errno));
        WriteAll(fd.Get(), text, path);
        // Some file systems report a failed write only at close, so its result counts as well.
        if (fd.Close() != 0)
            throw CrashReportError("The crash report " + path + " cannot be written: " + std::strerror(errno));
        return path;
    }
    throw CrashReportError("No free name for a crash report in " + folder);
}
