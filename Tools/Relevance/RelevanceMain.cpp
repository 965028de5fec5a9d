// relevance: evaluates relevance expressions the way the web-reports server
// does, for testing and for learning the language.
//
//   relevance [--type TYPE] [--folder FOLDER] [EXPRESSION...]
//
// Loads the engine and the inspector libraries from FOLDER/VNTLib (default:
// the folder of this program), then evaluates each EXPRESSION, or each line
// of standard input when none is given. Every value is printed as "A: " and
// its text, a failure as "E: " and the error text. TYPE is the type the
// values are converted to before they are shown ("string" unless given;
// "html" shows them as a page would). Exit status: 0 when every expression
// was evaluated, 1 when some failed, 2 for a usage or loading failure.

#include <iostream>
#include <string>
#include <vector>

#include "Platform/Engine/EngineInterface.h"
#include "Sharewell/CommandLine/CommandLine.h"
#include "WebReports/Relevance/EngineLoading.h"
#include "WebReports/Relevance/RelevanceEvaluation.h"

namespace {

struct Options {
    std::string type = "string";
    std::string folder;
    std::vector<std::string> expressions;
};

// Expressions may start with "--" ("--5" is a number): only the tool's own
// options are taken as options.
bool ReadOptions(int argc, char** argv, Options& options) {
    try {
        const CommandLine line(std::vector<std::string>(argv + 1, argv + argc),
                               CommandLineGrammar{.values = {"--type", "--folder"},
                                                  .flags = {"--help"},
                                                  .operands = CommandLineGrammar::Operands::UnknownOptionsAreOperands});
        if (line.Has("--help")) return false;
        options.type = line.Get("--type").value_or(options.type);
        options.folder = line.Get("--folder").value_or(options.folder);
        options.expressions = line.Operands();
        return true;
    } catch (const UsageError&) {
        return false;
    }
}

// True when the expression was evaluated.
bool Evaluate(const std::string& expression, const std::string& type) {
    InspectorContext context;
    RelevanceAnswers answers;
    const bool evaluated =
        EvaluateRelevanceUnderLock(RelevanceEvaluationLock(), &context, expression, answers, type.c_str());
    for (const std::string& value : answers.values) std::cout << (evaluated ? "A: " : "E: ") << value << '\n';
    std::cout.flush();
    return evaluated;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ReadOptions(argc, argv, options)) {
        std::cerr << "usage: relevance [--type TYPE] [--folder FOLDER] [EXPRESSION...]\n";
        return 2;
    }
    const LoadFailureReporter reporter = [](const std::string& message) { std::cerr << message << '\n'; };
    const bool loaded = options.folder.empty() ? LoadEngineAndLibraries(reporter)
                                               : LoadEngineAndLibrariesFrom(FileLocation(options.folder), reporter);
    if (!loaded) return 2;

    bool allEvaluated = true;
    if (!options.expressions.empty()) {
        for (const std::string& expression : options.expressions) allEvaluated &= Evaluate(expression, options.type);
    } else {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            allEvaluated &= Evaluate(line, options.type);
        }
    }
    return allEvaluated ? 0 : 1;
}
