// VNTDiagnostics: checks this server installation, in a window or, with
// --text or --json, on the console.

#include <pwd.h>
#include <unistd.h>

#include <QApplication>

#include <iostream>
#include <string>
#include <vector>

#include "Diagnostics/Application/CommandLineFace.h"
#include "Diagnostics/Interface/DiagnosticsApplication.h"
#include "Sharewell/CommandLine/ToolRun.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "Sharewell/SettingsStore/SettingsHiveFile.h"
#include "Windows/Controls/DisplayAvailability.h"

namespace {

// The statuses named in this text repeat the constants in CommandLineFace.h, so a change to either
// needs the other.
constexpr const char* kUsage =
    "usage: VNTDiagnostics [/minimalUI] [--text | --json]\n"
    "\n"
    "Checks this server installation: the root server and its plug-ins, the\n"
    "services, the web-reports server and the machine's settings.\n"
    "\n"
    "  (nothing)     the full interface: a window with the tabs Server, Services,\n"
    "                Web Reports and About\n"
    "  /minimalUI    a window with one text report of every check\n"
    "  --text        no window: every check in order, one line each with its\n"
    "                result, then how many passed\n"
    "  --json        no window: the same as one JSON document, for monitoring\n"
    "  --help        this text\n"
    "\n"
    "Without a window the exit status is 0 when every check passed, 1 when one\n"
    "failed and 3 when only warnings were found; 2 is a wrong command line, or a\n"
    "window asked for where there is no display.\n";

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return RunTool({"VNTDiagnostics", kUsage}, arguments, std::cout, std::cerr, [&](const std::vector<std::string>&) {
        bool text = false;
        bool json = false;
        std::string switches;
        // Sorts the arguments into the two console options and the "/" switches; anything else
        // that begins with two dashes is refused.
        for (const std::string& argument : arguments) {
            if (argument == "--text") {
                text = true;
            } else if (argument == "--json") {
                json = true;
            } else if (argument.starts_with("--")) {
                throw UsageError("unknown option " + argument);
            } else {
                // Joined with blanks because the switch scanner takes one string and ends a flag
                // at a blank: "/minimalUI" and "/a:1" become "/minimalUI /a:1".
                switches += (switches.empty() ? "" : " ") + argument;
            }
        }
        // Tested after the loop, so the order of the two options does not matter, and before the
        // settings are touched, so a wrong command line is reported first.
        if (text && json) throw UsageError("--text and --json cannot be given together");
        // Every check reads the installation's settings: an account that may
        // not would find none and report failures that are not there.
        if (!SettingsHiveFile::MayAccess(SettingsHive::LocalMachine, false)) {
            // The effective user is the one whose rights count for file access. getpwuid gives
            // null for an id without an account entry, and the message then shows the number, such
            // as "uid 1000".
            const passwd* account = ::getpwuid(::geteuid());
            std::cerr << "VNTDiagnostics: this installation's settings are in "
                      << SettingsHiveFile::PathOf(SettingsHive::LocalMachine) << ", which this account ("
                      << (account && account->pw_name ? account->pw_name : "uid " + std::to_string(::geteuid()))
                      << ") may not read, so no check could tell: run it as root (sudo "
                      // The whole path: sudo's own PATH leaves out the installation's.
                      << InstallationProgramPath("VNTDiagnostics", "Diagnostics/Application/VNTDiagnostics");
            // Repeats the given arguments, so the suggested command asks for the same output as
            // this one.
            for (const std::string& argument : arguments) std::cerr << ' ' << argument;
            std::cerr << ").\n";
            // Not 0, although no check has run: a monitor that looks only at the status must not
            // take this for a pass.
            return kChecksFailed;
        }
        // The console path returns before the display test and before any QApplication exists,
        // which is why it works on a machine without a display.
        if (text || json) {
            const CheckRun run = RunAllChecks();
            if (json)
                WriteCheckRunJson(run, std::cout);
            else
                WriteCheckRunText(run, std::cout);
            return ExitStatusOf(run);
        }
        // Without a display the application object would abort the process.
        if (!IsDisplayAvailable()) {
            std::cerr << "VNTDiagnostics: there is no display to show the window on (DISPLAY, WAYLAND_DISPLAY and "
                         "QT_QPA_PLATFORM are not set); give --text or --json to run the checks on the console.\n";
            // The same status as for a wrong command line, as the usage text says, which keeps it
            // apart from the results of checks.
            return 2;
        }
        // QApplication takes argc by reference and needs it and argv for its whole life; both are
        // main's own parameters and outlast it. It has to be constructed before any window.
        QApplication application(argc, argv);
        // The window gets the joined switches as text, not yet parsed. The status after it is 0
        // whatever the checks showed, so only the console modes report results through the exit
        // status.
        CVNTDiagnosticsApp(switches).Run();
        return 0;
    });
}
