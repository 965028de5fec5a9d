/*
 * Turns the service program's arguments into one action with its options, and answers the command
 * lines that need no service. Parsing goes left to right and stops at the first thing it cannot
 * follow by throwing ServiceCommandLineError; rules that span several switches are checked after
 * the last argument. AnswerWithoutService runs the parser, turns that error into exit status 2
 * with the usage text, and gives nullopt when the caller should go on.
 */
#include "Windows/Service/ServiceCommandLine.h"
#include "Windows/Service/ServiceCommandLineInternal.h"

#include <cstring>
#include <filesystem>
#include <optional>

namespace {

// Refuses a second action even when it repeats the first, so "-d -d" fails just as "-i -u" does.
// The text is the later switch, for the message.
void SetAction(std::optional<ServiceAction>& action, ServiceAction chosen, const char* text) {
    if (action)
        throw ServiceCommandLineError(std::string("Only one of -i, -u, -s, -e and -d may be given (") + text +
                                      " follows another)");
    action = chosen;
}

}  // namespace

ServiceCommandLine ParseServiceCommandLine(int argc, char** argv) {
    ServiceCommandLine line;
    std::optional<ServiceAction> action;
    bool accountGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i] ? argv[i] : "";
        if (argument == "-i") {
            SetAction(action, ServiceAction::Install, "-i");
        } else if (argument == "-u") {
            SetAction(action, ServiceAction::Remove, "-u");
        } else if (argument == "-s") {
            SetAction(action, ServiceAction::Start, "-s");
        } else if (argument == "-e") {
            SetAction(action, ServiceAction::End, "-e");
        } else if (argument == "-d") {
            SetAction(action, ServiceAction::RunInConsole, "-d");
        } else if (argument == "-h" || argument == "--help") {
            SetAction(action, ServiceAction::ShowUsage, argument.c_str());
        } else if (argument == "-l") {
            if (i + 1 >= argc || !argv[i + 1] || !*argv[i + 1])
                throw ServiceCommandLineError("-l needs an account name");
            if (accountGiven) throw ServiceCommandLineError("-l may be given only once");
            accountGiven = true;
            line.account = argv[++i];
        } else if (argument == "-p") {
            // Unlike the account name, an empty password passes here: the switch alone is enough
            // for the command line to be refused later.
            if (i + 1 >= argc || !argv[i + 1]) throw ServiceCommandLineError("-p needs a password");
            ++i;
            // Overwrites the text in place, up to its terminating null, without first copying it
            // into a string. The pointer and the argument count stay as they were.
            std::memset(argv[i], 0, std::strlen(argv[i]));
            line.passwordGiven = true;
        } else if (!argument.empty() && argument[0] == '-') {
            throw ServiceCommandLineError("Unknown switch \"" + argument + "\"");
        } else {
            throw ServiceCommandLineError("Unexpected argument \"" + argument + "\"");
        }
    }
    line.action = action.value_or(ServiceAction::RunService);
    // Checked only after the loop because the order is free: in "-l vantrel -i" the action is not
    // yet known when -l is read.
    if (accountGiven && line.action != ServiceAction::Install) throw ServiceCommandLineError("-l is used only with -i");
    return line;
}

std::string ServiceUsageText(const std::string& programName, const std::string& displayName) {
    return "Usage: " + programName + " [-i [-l ACCOUNT] | -u | -s | -e | -d]\n" + "  " + displayName +
           "\n"
           "  -i          install the service (a systemd unit)\n"
           "  -l ACCOUNT  with -i: run the service as this account\n"
           "  -u          remove the service\n"
           "  -s          start the installed service\n"
           "  -e          stop the running service\n"
           "  -d          run in the console; Ctrl-C stops it\n"
           "  (no switch) run as a service under systemd\n";
}

std::optional<int> AnswerWithoutService(int argc, char** argv, const std::string& displayName, std::ostream& out,
                                        std::ostream& err) {
    const std::string program =
        argc >= 1 && argv[0] ? std::filesystem::path(argv[0]).filename().string() : std::string("program");
    ServiceCommandLine line;
    try {
        line = ParseServiceCommandLine(argc, argv);
    } catch (const ServiceCommandLineError& error) {
        err << program << ": " << error.what() << "\n" << ServiceUsageText(program, displayName);
        return 2;
    }
    // Comes before the usage answer, so "-h -p x" ends with 2 and this message, not with 0. By now
    // the parser has already overwritten the password.
    if (line.passwordGiven) {
        err << program
            << ": the -p switch is not supported: a password is never stored with the service. "
               "Install with -l ACCOUNT alone; the service then runs as that account without one.\n";
        return 2;
    }
    if (line.action == ServiceAction::ShowUsage) {
        out << ServiceUsageText(program, displayName);
        out.flush();
        return 0;
    }
    return std::nullopt;
}
