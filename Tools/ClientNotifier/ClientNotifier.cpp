#include "Tools/ClientNotifier/ClientNotifier.h"

#include <exception>

#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/CommandLine/CommandLine.h"
#include "Windows/ClientNotification/ClientNotificationRequest.h"
#include "Windows/ClientNotification/SiteURLChecksum.h"

const char* const kClientNotifierUsage =
    "ClientNotifier usage:\n"
    "  clientnotifier <url of server> <notification type>\n"
    "                [<payload> [<computerID> [<gatherURL>]]]\n"
    "\n"
    "Known notification types:\n"
    "    Gather          GatherAction         Refresh\n"
    "    ForceRefresh    QuickForceRefresh    GatherNow\n"
    "    Register        ResendReport\n";

ClientNotifierRequest ParseClientNotifierArguments(const std::vector<std::string>& arguments) {
    ClientNotifierRequest request;
    request.serverURL = arguments.at(0);
    request.type = arguments.at(1);
    if (arguments.size() >= 3) request.argument = ParseUInt32Numeral(ConstData(arguments[2]));
    if (arguments.size() >= 4) {
        const std::uint32_t computer = ParseUInt32Numeral(ConstData(arguments[3]));
        if (arguments.size() == 5) {
            request.argument2 = SiteURLChecksum(arguments[4]);
            if (computer != 0) request.computerID = computer;
        } else {
            request.computerID = computer;
        }
    }
    return request;
}

int RunClientNotifier(const std::vector<std::string>& arguments, std::ostream& out) {
    // Positional arguments only, whatever they look like: the commit scripts
    // that call the program fix its command line.
    const CommandLine line(arguments, {.leadingOperands = arguments.size()});
    const std::vector<std::string>& operands = line.Operands();
    if (operands.size() < 2 || operands.size() > 5) {
        out << kClientNotifierUsage;
        return 0;
    }
    try {
        const ClientNotifierRequest request = ParseClientNotifierArguments(operands);
        SendClientNotificationRequest(request.serverURL, request.type, request.argument, request.argument2,
                                      request.computerID);
        return 0;
    } catch (const std::exception&) {
        out << "Unhandled exception: " << DescribeCurrentException() << "\n";
    } catch (...) {
        out << "Unhandled exception.\n";
    }
    return 1;
}
