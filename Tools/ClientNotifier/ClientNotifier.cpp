#include "Tools/ClientNotifier/ClientNotifier.h"

#include <string>

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/CommandLine/CommandLine.h"
#include "Sharewell/CommandLine/ToolRun.h"
#include "Windows/ClientNotification/ClientNotificationRequest.h"
#include "Windows/ClientNotification/SiteURLChecksum.h"

const char* const kClientNotifierUsage =
    "usage: ClientNotifier <url of server> <notification type>\n"
    "                      [<payload> [<computerID> [<gatherURL>]]]\n"
    "\n"
    "Known notification types:\n"
    "    Gather          GatherAction         Refresh\n"
    "    ForceRefresh    QuickForceRefresh    GatherNow\n"
    "    Register        ResendReport\n";

namespace {

// A payload or computer id: a 32-bit decimal number.
std::uint32_t NumberOperand(const std::string& text, const char* name) {
    try {
        return ParseUInt32Numeral(ConstData(text));
    } catch (const NotANumeral&) {
    } catch (const NumeralTooLarge&) {}
    throw UsageError(std::string(name) + " needs a whole number from 0 to 4294967295, not \"" + text + "\"");
}

}  // namespace

std::string DescribeNotified(const ClientNotifierRequest& request, std::optional<std::uint64_t> notified) {
    const std::string server = "The server " + request.serverURL;
    if (request.computerID) {
        return server + " took the notification " + request.type + " for computer " +
               FormatUnsignedDecimal(*request.computerID) + ".";
    }
    if (!notified) return server + " took the notification " + request.type + ".";
    return server + " notified " + FormatUnsignedDecimal(*notified) + (*notified == 1 ? " agent" : " agents") +
           " with " + request.type + ".";
}

ClientNotifierRequest ParseClientNotifierArguments(const std::vector<std::string>& arguments) {
    if (arguments.size() < 2 || arguments.size() > 5) throw UsageError("two to five arguments are needed");
    ClientNotifierRequest request;
    request.serverURL = arguments[0];
    request.type = arguments[1];
    if (arguments.size() >= 3) request.argument = NumberOperand(arguments[2], "the payload");
    if (arguments.size() >= 4) {
        const std::uint32_t computer = NumberOperand(arguments[3], "the computer id");
        if (arguments.size() == 5) {
            request.argument2 = SiteURLChecksum(arguments[4]);
            if (computer != 0) request.computerID = computer;
        } else {
            request.computerID = computer;
        }
    }
    return request;
}

int RunClientNotifier(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    return RunTool({"ClientNotifier", kClientNotifierUsage}, arguments, out, err, [&](const auto& given) {
        // Positional arguments only, whatever they look like: the commit
        // scripts that call the program fix its command line.
        const CommandLine line(given, {.leadingOperands = given.size()});
        const ClientNotifierRequest request = ParseClientNotifierArguments(line.Operands());
        std::optional<std::uint64_t> notified;
        ExplainFailure("could not ask the server " + request.serverURL + " to notify its agents", [&] {
            notified = SendClientNotificationRequest(request.serverURL, request.type, request.argument,
                                                     request.argument2, request.computerID);
        });
        out << DescribeNotified(request, notified) << "\n";
        return 0;
    });
}
