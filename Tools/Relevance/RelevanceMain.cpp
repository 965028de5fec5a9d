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
#include "WebReports/Relevance/EngineLoading.h"
#include "WebReports/Relevance/RelevanceEvaluation.h"

namespace {

struct Options {
    std::string type = "string";
    std::string folder;
    std::vector<std::string> expressions;
};

bool ReadOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if ((argument == "--type" || argument == "--folder") && i + 1 < argc) {
            (argument == "--type" ? options.type : options.folder) = argv[++i];
        } else if (argument == "--help" || argument == "--type" || argument == "--folder") {
            return false;
        } else {
            options.expressions.push_back(argument);
        }
    }
    return true;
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
