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
// "html" shows them as a page would). An argument of "--" and a letter that
// is no option of the tool is refused. Exit status: 0 when every expression
// was evaluated, 1 when some failed, 2 for a usage or loading failure.

#include <cctype>
#include <iostream>
#include <string>
#include <vector>

#include "Platform/Engine/EngineInterface.h"
#include "Sharewell/CommandLine/CommandLine.h"
#include "Sharewell/CommandLine/ToolRun.h"
#include "WebReports/Base/Relevance/EngineLoading.h"
#include "WebReports/Base/Relevance/RelevanceEvaluation.h"

namespace {

const char kUsage[] =
    "usage: relevance [--type TYPE] [--folder FOLDER] [EXPRESSION...]\n"
    "\n"
    "Evaluates relevance expressions as the web-reports server does: each EXPRESSION, or each line of\n"
    "standard input when none is given. A value is printed as \"A: \" and its text, a failure as \"E: \"\n"
    "and the error text.\n"
    "  --type TYPE      the type the values are shown as (\"string\" unless given; \"html\" as a page)\n"
    "  --folder FOLDER  load the engine and the inspector libraries from FOLDER/VNTLib (default: the\n"
    "                   folder of this program)\n"
    "An expression may begin with \"-\" (\"--5\" is a number); an argument of \"--\" and a letter is an\n"
    "option, and one the tool does not know is refused.\n"
    "\n"
    "Exit status: 0 every expression evaluated, 1 some failed, 2 a usage or loading failure.\n";

// An argument of "--" and a letter that is none of the tool's options: no
// expression begins so, and evaluating it would hide a mistyped option.
void RefuseUnknownOptions(const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--type" || argument == "--folder") {
            ++i;
        } else if (argument.size() > 2 && argument.compare(0, 2, "--") == 0 &&
                   std::isalpha(static_cast<unsigned char>(argument[2]))) {
            throw UsageError("unknown option " + argument.substr(0, argument.find('=')));
        }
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

// Expressions may start with "--" ("--5" is a number): only the tool's own
// options are taken as options.
int EvaluateAll(const std::vector<std::string>& arguments) {
    RefuseUnknownOptions(arguments);
    const CommandLine line(arguments,
                           CommandLineGrammar{.values = {"--type", "--folder"},
                                              .operands = CommandLineGrammar::Operands::UnknownOptionsAreOperands});
    const std::string type = line.Get("--type").value_or("string");
    const std::string folder = line.Get("--folder").value_or("");
    const LoadFailureReporter reporter = [](const std::string& message) { std::cerr << message << '\n'; };
    const bool loaded =
        folder.empty() ? LoadEngineAndLibraries(reporter) : LoadEngineAndLibrariesFrom(FileLocation(folder), reporter);
    if (!loaded) return 2;

    bool allEvaluated = true;
    if (!line.Operands().empty()) {
        for (const std::string& expression : line.Operands()) allEvaluated &= Evaluate(expression, type);
    } else {
        std::string text;
        while (std::getline(std::cin, text)) {
            if (!text.empty() && text.back() == '\r') text.pop_back();
            if (text.empty()) continue;
            allEvaluated &= Evaluate(text, type);
        }
    }
    return allEvaluated ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    return RunTool({"relevance", kUsage}, std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr,
                   EvaluateAll);
}
