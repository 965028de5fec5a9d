#include "WebReports/Base/BackgroundProcesses/BackgroundProcessInternal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <utility>

#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/SystemError/Error.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Text/DebugLog.h"
#include "Windows/System/CommandLine.h"
#include "Windows/System/Process.h"
#include "Windows/System/UserLogon.h"

namespace {

constexpr std::uint32_t kExitBySigkill = 128 + 9;

void LogAttempt(const FileLocation& program, std::string_view argumentText, const BackgroundProcessOptions& options) {
    if (!IsDebugLogEnabled()) return;
    std::string line =
        options.account.empty() ? "attempting to run: " : "attempting to run as " + options.account + " : ";
    line += program.GetSystemPath();
    line += ", arguments: ";
    line += argumentText;
    if (options.background) line += ", in the background";
    LogDebugLine(line);
}

// Waits (within the limit) and turns the end into the exceptions of the header.
void WaitForProgram(ProcessHolder& process, const FileLocation& program, std::chrono::milliseconds timeLimit) {
    const std::int64_t milliseconds = timeLimit.count();
    const std::uint32_t limit = milliseconds <= 0 || milliseconds >= WindowsPlatform::INFINITE
                                    ? WindowsPlatform::INFINITE
                                    : static_cast<std::uint32_t>(milliseconds);
    if (WaitForObject(process, limit) != WindowsPlatform::WAIT_OBJECT_0) {
        process.Terminate();
        WaitForObject(process, WindowsPlatform::INFINITE);
        throw BackgroundProcessTimedOut(
            static_cast<std::int32_t>(kExitBySigkill),
            LocalizeTextWithTextAndNumber(
                "Background process \"{name}\" did not end within {seconds} seconds and was stopped.",
                program.GetLeafName(), static_cast<std::uint32_t>((milliseconds + 999) / 1000)));
    }
    const std::uint32_t code = GetProcessExitCode(process);
    if (code != 0)
        throw NonZeroExitCode(
            static_cast<std::int32_t>(code),
            LocalizeTextWithTextAndNumber("Background process \"{name}\" returned non-zero exit code: {code}",
                                          program.GetLeafName(), code));
}

// A pipe that already holds the text, its writing end closed: the
// program's standard input. The text fits the pipe's buffer, so writing
// never waits for the program.
class StandardInputPipe {
public:
    explicit StandardInputPipe(const std::string& text) {
        if (text.size() > kLargestStandardInput) throw ExceptionPL("The input of an outside program is too long.");
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) throw ExceptionPL("The input pipe of an outside program cannot be made.");
        reading_.Reset(ends[0]);
        const DescriptorHandle writing(ends[1]);
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t written = ::write(writing.Get(), text.data() + done, text.size() - done);
            if (written <= 0) throw ExceptionPL("The input of an outside program cannot be written.");
            done += static_cast<std::size_t>(written);
        }
    }
    int GetReadingEnd() const { return reading_.Get(); }

private:
    DescriptorHandle reading_;
};

void Start(const FileLocation& program, std::vector<std::string> arguments, std::string_view loggedArguments,
           const BackgroundProcessOptions& options) {
    LogAttempt(program, loggedArguments, options);
    arguments.insert(arguments.begin(), program.GetLeafName());
    ProcessStartOptions start;
    std::optional<StandardInputPipe> input;
    if (options.standardInput.empty()) {
        start.nullStandardInput = true;
    } else {
        input.emplace(options.standardInput);
        start.descriptors.push_back({input->GetReadingEnd(), 0});
    }
    start.newProcessGroup = true;
    std::vector<std::string> environment;
    ProcessHolder process;
    if (options.account.empty()) {
        const char* home = std::getenv("HOME");
        environment = MakeBackgroundProcessEnvironment(home ? home : "");
        start.environment = &environment;
        process = StartProcessWithArguments(program.GetSystemPath(), arguments, start);
    } else {
        UserToken token(0, 0);
        try {
            token = UserTokenForAccount(options.account.c_str());
        } catch (const Windows::Error&) {
            throw BackgroundProcessAccountRefused(LocalizeTextWithArgument(
                "The system account \"{account}\" that outside programs are to run under does not exist.",
                options.account));
        }
        environment = MakeBackgroundProcessEnvironment(GetAccountHomeFolder(token));
        start.environment = &environment;
        try {
            process = StartProcessAsUserWithArguments(token, program.GetSystemPath(), arguments, start);
        } catch (const Windows::Error& error) {
            if (error.GetCode() != 5 || geteuid() == 0) throw;
            throw BackgroundProcessAccountRefused(LocalizeTextWithTwoArguments(
                "The program \"{name}\" cannot run under the system account \"{account}\": only a server that runs "
                "as root may start programs under another account.",
                program.GetLeafName(), options.account));
        }
    }
    if (options.background) return;
    WaitForProgram(process, program, options.timeLimit);
}

}  // namespace

BackgroundProcessOptions ConfiguredProcessOptions(std::string account) {
    BackgroundProcessOptions options;
    options.timeLimit = std::chrono::seconds(WebReportsConfiguration::Instance().GetProcessTimeLimit());
    options.account = std::move(account);
    return options;
}

std::string QuoteSafeArgument(std::string_view argument) {
    std::string safe(argument);
    for (char& c : safe) {
        if (c == '"') c = '~';
    }
    return safe;
}

std::string JoinProcessArguments(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) {
        if (!text.empty()) text += ' ';
        text += '"' + QuoteSafeArgument(argument) + '"';
    }
    return text;
}

std::string MakeCommandLine(std::string_view argumentText, const FileLocation& program) {
    return '"' + QuoteSafeArgument(program.GetLeafName()) + "\" " + std::string(argumentText);
}

void RunProcess(const FileLocation& program, std::string_view argumentText, const BackgroundProcessOptions& options) {
    Start(program, SplitCommandLine(argumentText), argumentText, options);
}

void RunProcessWithArguments(const FileLocation& program, const std::vector<std::string>& arguments,
                             const BackgroundProcessOptions& options) {
    std::vector<std::string> safe;
    safe.reserve(arguments.size());
    for (const std::string& argument : arguments) safe.push_back(QuoteSafeArgument(argument));
    Start(program, std::move(safe), JoinProcessArguments(arguments), options);
}

std::vector<std::string> MakeBackgroundProcessEnvironment(const std::string& homeFolder) {
    std::vector<std::string> environment = {"PATH=/usr/local/bin:/usr/bin:/bin",
                                            "HOME=" + (homeFolder.empty() ? std::string("/") : homeFolder)};
    for (const char* name : {"VNT_INSTALL_ROOT", "TMPDIR", "TZ", "LANG", "LC_ALL", "LC_MESSAGES"}) {
        if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    }
    return environment;
}
