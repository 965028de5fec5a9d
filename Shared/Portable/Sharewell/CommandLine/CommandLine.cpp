#include "Sharewell/CommandLine/CommandLine.h"

#include <algorithm>

#include "Sharewell/Base/Numerals.h"

namespace {

bool Contains(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool LooksLikeOption(std::string_view argument) { return argument.size() > 2 && argument.substr(0, 2) == "--"; }

}  // namespace

CommandLine::CommandLine(const std::vector<std::string>& arguments, const CommandLineGrammar& grammar) {
    using Operands = CommandLineGrammar::Operands;
    const std::size_t leading = std::min(grammar.leadingOperands, arguments.size());
    operands_.assign(arguments.begin(), arguments.begin() + static_cast<std::ptrdiff_t>(leading));
    for (std::size_t i = leading; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (Contains(grammar.values, argument)) {
            if (i + 1 >= arguments.size()) throw UsageError(argument + " needs a value");
            values_.emplace_back(argument, arguments[++i]);
        } else if (Contains(grammar.flags, argument)) {
            flags_.push_back(argument);
        } else if (grammar.operands == Operands::Refused) {
            throw UsageError("unknown argument " + argument);
        } else if (argument == "--") {
            operands_.insert(operands_.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
            break;
        } else if (LooksLikeOption(argument) && grammar.operands != Operands::UnknownOptionsAreOperands) {
            throw UsageError("unknown option " + argument);
        } else {
            operands_.push_back(argument);
        }
    }
}

bool CommandLine::Has(std::string_view name) const {
    return Contains(flags_, name) ||
           std::any_of(values_.begin(), values_.end(), [&](const auto& value) { return value.first == name; });
}

std::optional<std::string> CommandLine::Get(std::string_view name) const {
    for (auto value = values_.rbegin(); value != values_.rend(); ++value) {
        if (value->first == name) return value->second;
    }
    return std::nullopt;
}

std::string CommandLine::Require(std::string_view name) const {
    std::optional<std::string> value = Get(name);
    if (!value) throw UsageError("missing " + std::string(name));
    return *std::move(value);
}

std::vector<std::string> CommandLine::All(std::string_view name) const {
    std::vector<std::string> all;
    for (const auto& [option, value] : values_) {
        if (option == name) all.push_back(value);
    }
    return all;
}

std::optional<std::int64_t> CommandLine::ParseNumber(std::string_view name, bool isSigned, std::int64_t minimum,
                                                     std::int64_t maximum, std::string_view complaint) const {
    const std::optional<std::string> text = Get(name);
    if (!text) return std::nullopt;
    std::int64_t value = 0;
    bool parsed = false;
    try {
        if (isSigned) {
            value = ParseInt64Numeral(ConstData(*text));
            parsed = true;
        } else {
            const std::uint64_t unsignedValue = ParseUInt64Numeral(ConstData(*text));
            parsed = unsignedValue <= static_cast<std::uint64_t>(maximum);
            value = static_cast<std::int64_t>(unsignedValue);
        }
    } catch (const NotANumeral&) {
    } catch (const NumeralTooLarge&) {}
    if (!parsed || value < minimum || value > maximum) {
        if (!complaint.empty()) throw UsageError(std::string(complaint));
        throw UsageError(std::string(name) + " needs a whole number from " + std::to_string(minimum) + " to " +
                         std::to_string(maximum));
    }
    return value;
}

int ReportUsageError(std::ostream& err, std::string_view tool, const UsageError& error, std::string_view usage) {
    err << tool << ": " << error.what() << '\n' << usage;
    return kUsageExitStatus;
}
