#pragma once
// The command lines of the tools: options, operands and usage errors, read
// the same way by every program.
//
// A tool names its options, reads its arguments once, then asks for what it
// needs; anything wrong with the command line is a UsageError, which the tool
// reports with ReportUsageError (exit status 2):
//
//   int RunExample(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
//       try {
//           const CommandLine line(arguments, {.values = {"--site", "--retries"}, .flags = {"--quiet"}});
//           const std::string site = line.Require("--site");
//           const int retries = line.Number<int>("--retries", 0, 10).value_or(3);
//           if (line.Operands().size() != 1) throw UsageError("one FILE is needed");
//           ...
//           return 0;
//       } catch (const UsageError& error) {
//           return ReportUsageError(err, "example", error, kUsage);
//       }
//   }
//
// The grammar: a name of `values` takes the next argument as its value
// ("--site NAME"; given twice, the last counts, All gives every one); a name
// of `flags` stands alone; "--" ends the options. Every other argument is an
// operand, in order, except one that starts with "--", which is refused as
// "unknown option --x". `leadingOperands` arguments at the start are operands
// whatever they look like (a command word and its file: "tool check FILE
// --option V"). A tool that takes no operands sets `operands` to Refused: any
// argument that is not an option is then "unknown argument X". A tool whose
// operands may themselves start with "--" (expressions) sets
// UnknownOptionsAreOperands.
//
// Tools whose command line is fixed by its callers (positional arguments
// only, or "/word" and "/name:value" switches with their own quoting) read
// Operands of a grammar without options, or keep their own scanner, and still
// throw and report UsageError.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// A command line the tool cannot run with; the text says what is wrong.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The exit status of a usage error, for every tool.
inline constexpr int kUsageExitStatus = 2;

struct CommandLineGrammar {
    enum class Operands { Accepted, UnknownOptionsAreOperands, Refused };

    std::vector<std::string> values;  // options with a value
    std::vector<std::string> flags;   // options without one
    std::size_t leadingOperands = 0;
    Operands operands = Operands::Accepted;
};

class CommandLine {
public:
    // Reads the arguments (without the program's name). UsageError for an
    // unknown option, a value option at the end ("--site needs a value"), or
    // an argument the grammar refuses.
    CommandLine(const std::vector<std::string>& arguments, const CommandLineGrammar& grammar);

    // Whether the option was given (a flag, or a value option with its value).
    bool Has(std::string_view name) const;
    // The value last given for the option.
    std::optional<std::string> Get(std::string_view name) const;
    // The same; UsageError "missing NAME" when it was not given.
    std::string Require(std::string_view name) const;
    // Every value given for the option, in order.
    std::vector<std::string> All(std::string_view name) const;
    // The value as a whole decimal number (a leading "-" or "+" for signed
    // types) from minimum to maximum; UsageError with the complaint given
    // (default "NAME needs a whole number from MINIMUM to MAXIMUM") otherwise.
    template <std::integral T>
    requires(std::in_range<std::int64_t>(std::numeric_limits<T>::max())) std::optional<T> Number(
        std::string_view name, T minimum, T maximum, std::string_view complaint = {})
    const {
        const std::optional<std::int64_t> value =
            ParseNumber(name, std::is_signed_v<T>, static_cast<std::int64_t>(minimum),
                        static_cast<std::int64_t>(maximum), complaint);
        if (!value) return std::nullopt;
        return static_cast<T>(*value);
    }

    const std::vector<std::string>& Operands() const { return operands_; }

private:
    std::optional<std::int64_t> ParseNumber(std::string_view name, bool isSigned, std::int64_t minimum,
                                            std::int64_t maximum, std::string_view complaint) const;

    std::vector<std::pair<std::string, std::string>> values_;
    std::vector<std::string> flags_;
    std::vector<std::string> operands_;
};

// Writes "TOOL: TEXT", a line end and the usage text to the stream; returns
// kUsageExitStatus.
int ReportUsageError(std::ostream& err, std::string_view tool, const UsageError& error, std::string_view usage);
