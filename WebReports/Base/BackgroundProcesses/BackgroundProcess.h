#pragma once
// The outside programs the web-reports server hands work to: the e-mail
// program, the PDF maker and a scheduled activity's own program. Each is
// started from its program file with an argument vector (never through a
// shell, never as one command-line text that something splits again), with
// standard input from /dev/null (or a short text of the caller's), no other descriptor of the server, a clean
// environment, no blocked signals and a process group of its own; the caller
// waits for it, at most the time limit it gives, and a non-zero exit code
// becomes NonZeroExitCode.
//
// A program may run under another system account (root may act for any;
// any other server is refused with BackgroundProcessAccountRefused). No
// password is stored or asked for: the account is named, not logged on.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileLocation.h"

// A program ended with a non-zero exit code (128 + the signal for one that a
// signal ended).
class NonZeroExitCode : public NonDumpableExceptionPL {
public:
    NonZeroExitCode(std::int32_t exitCode, std::string message)
        : NonDumpableExceptionPL(std::move(message)), exitCode_(exitCode) {}
    std::int32_t GetExitCode() const { return exitCode_; }

private:
    std::int32_t exitCode_;
};

// A program that had not ended within its time limit; it was stopped with
// everything it started, and its exit code is that of SIGKILL.
class BackgroundProcessTimedOut : public NonZeroExitCode {
public:
    using NonZeroExitCode::NonZeroExitCode;
};

// The program may not run under the account asked for: the account is not
// known, or this server does not run as root.
class BackgroundProcessAccountRefused : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

struct BackgroundProcessOptions {
    // Only start the program; no wait, no exit code, no time limit.
    bool background = false;
    // The longest wait; 0 waits without limit.
    std::chrono::milliseconds timeLimit{0};
    // The system account the program runs under; "" the server's own.
    std::string account;
    // What the program reads on its standard input (through a pipe that
    // ends after it) instead of /dev/null: a text no other local user may
    // see, as every user may read a program's arguments. At most
    // kLargestStandardInput bytes.
    std::string standardInput;
};
inline constexpr std::size_t kLargestStandardInput = 4096;

// The configured time limit ("ProcessTimeLimit" of the reports key) and, when
// given, the account.
BackgroundProcessOptions ConfiguredProcessOptions(std::string account = std::string());

// Every double-quote character replaced by "~".
std::string QuoteSafeArgument(std::string_view argument);

// Runs the program with the arguments of the text: a double quote opens or
// closes quoted text, blanks outside it separate arguments, every other
// character (line breaks, semicolons, apostrophes, "$") is taken as it
// stands. The program's leaf name is its argv[0].
void RunProcess(const FileLocation& program, std::string_view argumentText, const BackgroundProcessOptions& options);
// Runs the program with these arguments, each with its double quotes made
// "~" (QuoteSafeArgument), after the leaf name as argv[0].
void RunProcessWithArguments(const FileLocation& program, const std::vector<std::string>& arguments,
                             const BackgroundProcessOptions& options);

// The environment of the programs: PATH of the system folders, HOME (the
// given folder, else "/"), and the installation root, temporary folder, time
// zone and language settings of this process when it has them.
std::vector<std::string> MakeBackgroundProcessEnvironment(const std::string& homeFolder);
