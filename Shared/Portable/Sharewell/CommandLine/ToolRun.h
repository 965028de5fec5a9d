#pragma once
// The frame every tool runs in, so that each answers a person the same way:
//
//   - "--help" (anywhere before "--") or "-h" as the first argument: the
//     usage text on the output, exit status 0, the tool's work not started;
//   - a UsageError: "TOOL: what is wrong" and the usage text on the error
//     stream, exit status 2 (ReportUsageError);
//   - any other failure: "TOOL: " and a sentence on the error stream, exit
//     status 1 (kFailureExitStatus, or the tool's own failure status).
//
//   int main(int argc, char** argv) {
//       return RunTool({"example", kUsage}, std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr,
//                      [&](const std::vector<std::string>& arguments) { return RunExample(arguments); });
//   }
//
// The sentence is the failure's own text when it has one. A failure that
// only names its class (a member-less DebuggableException describes itself
// as "class Name") is told by its kind instead, so that no class name reaches
// the person as the message; ExplainFailure puts what the tool was doing
// (the input, file or setting at fault) in front.

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Sharewell/CommandLine/CommandLine.h"

inline constexpr int kFailureExitStatus = 1;

struct ToolDescription {
    std::string_view name;                   // the program's name, before every message
    std::string_view usage;                  // the usage text, ending in a line end
    int failureStatus = kFailureExitStatus;  // for a tool whose 1 means something else
};

// A failure the tool has put into a sentence (see ExplainFailure).
class ToolFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether the arguments ask for the usage text.
bool AsksForHelp(const std::vector<std::string>& arguments);

// Runs the tool's work under the frame above; the work's result is the exit status.
int RunTool(const ToolDescription& tool, const std::vector<std::string>& arguments, std::ostream& out,
            std::ostream& err, const std::function<int(const std::vector<std::string>&)>& work);

// Called inside a catch handler: a sentence for the failure being handled
// (its own text, or its kind for one that only names its class).
std::string DescribeFailureForPeople();
// The same for a line that people read where no class name belongs (the
// web reports' error list): a kind without a sentence gives the bare "an
// internal failure stopped it", and its class name goes into `unlistedKind`
// for a log ("" otherwise).
std::string DescribeFailureInWords(std::string& unlistedKind);

// Runs a step; a failure that escapes it, other than a UsageError or a
// ToolFailure, becomes the ToolFailure "WHAT: " and the failure's sentence.
// WHAT names what the step was doing: "cannot read the certificate file x.pem".
template <typename Step>
decltype(auto) ExplainFailure(const std::string& what, Step&& step) {
    try {
        return std::forward<Step>(step)();
    } catch (const UsageError&) {
        throw;
    } catch (const ToolFailure&) {
        throw;
    } catch (...) {
        throw ToolFailure(what + ": " + DescribeFailureForPeople());
    }
}
