#pragma once
// The service host's command line:
//   -i            install the service (writes its unit file)
//   -u            remove the service
//   -s            start the installed service
//   -e            end (stop) the running service
//   -l ACCOUNT    with -i: the account the service runs as
//   -p PASSWORD   refused: a password is never stored with the service
//   -d            run in the console; Ctrl-C (SIGINT) or SIGTERM stops it
//   -h, --help    print the usage text
// Without a switch the program runs as a service under the daemon manager.

#include "Sharewell/Base/Exceptions.h"

#include <optional>
#include <ostream>
#include <string>

// A command line that cannot be followed; the text says why.
class ServiceCommandLineError : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

enum class ServiceAction { RunService, Install, Remove, Start, End, RunInConsole, ShowUsage };

struct ServiceCommandLine {
    ServiceAction action = ServiceAction::RunService;
    std::string account;         // -l
    bool passwordGiven = false;  // -p was present; the password itself is never kept
};

// Reads the arguments after the program name. The text of a password given
// with -p is overwritten in argv, so that it does not stay visible in the
// process's command line. Throws ServiceCommandLineError for an unknown
// switch, a missing value, a stray argument, two actions, or -l without -i.
ServiceCommandLine ParseServiceCommandLine(int argc, char** argv);

// Answers the command lines a program follows without its service: -h or
// --help (the usage on `out`, exit status 0) and a command line that cannot
// be followed (why, and the usage on `err`, exit status 2). A service's
// program calls it first, before it reads its settings or builds anything,
// so that asking for the usage or mistyping a switch starts nothing;
// nullopt for every other command line.
std::optional<int> AnswerWithoutService(int argc, char** argv, const std::string& displayName, std::ostream& out,
                                        std::ostream& err);
