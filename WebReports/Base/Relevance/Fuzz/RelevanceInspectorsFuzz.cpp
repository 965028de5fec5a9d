// Fuzz target of relevance evaluation as the web-reports server and the
// relevance tool run it: the engine and the inspector libraries (the core
// and the session inspectors) are loaded once from VNTLib beside the
// program, as the hosts load them, and any short text is evaluated through
// the loaded engine with a context of no session, converted to the type the
// first byte chooses ("string", or "html" as the pages show values). The
// text is held short, with few list separators, so that a well-formed
// expression cannot rightly ask for more work than a run may take. An
// evaluation gives its values, or one error text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Platform/Engine/EngineInterface.h"
#include "Sharewell/FuzzSupport/FuzzInput.h"
#include "WebReports/Base/Relevance/EngineLoading.h"
#include "WebReports/Base/Relevance/RelevanceEvaluation.h"
#include "WebReports/Base/Relevance/Tests/LeakCheckPause.h"

namespace {

constexpr std::size_t kLongestExpression = 256;
constexpr std::size_t kMostSeparators = 6;

// LeakCheckPause.h tells why the leak check pauses while they load.
bool LoadLibraries() {
    return WithLeakCheckPaused([] { return LoadEngineAndLibraries({}); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool loaded = LoadLibraries();
    if (!loaded) __builtin_trap();  // VNTLib beside the program holds the libraries
    FuzzInput input(data, size);
    const char* type = input.TakeBool() ? "html" : "string";
    const std::string_view text = input.TakeRest();
    if (text.size() > kLongestExpression) return 0;
    std::size_t separators = 0;
    for (const char c : text) separators += c == ';' || c == ',';
    if (separators > kMostSeparators) return 0;
    InspectorContext context;
    RelevanceAnswers answers;
    const bool evaluated =
        EvaluateRelevanceUnderLock(RelevanceEvaluationLock(), &context, ConstData(text), answers, type);
    if (!evaluated && (answers.values.size() != 1 || answers.plural)) __builtin_trap();
    return 0;
}
