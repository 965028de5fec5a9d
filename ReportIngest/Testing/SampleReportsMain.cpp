// vntsamplereports: writes the generator's reports as files, and the seed
// rows they need as SQL, so that a person can try the road from a posted
// report to database rows by hand (see the README's run command), and so
// that the benchmarks can fill a database of many computers.
//
//   vntsamplereports seed-sql [SERVER-URL [PATCHELS]]
//   vntsamplereports reports FOLDER [COMPUTERS [FIRST-COMPUTER-ID [PATCHELS]]]
//
// PATCHELS: the number of Patchels of the generated site (20 when not
// given); seed-sql then also defines them as the site's objects, and each
// report carries a result for every one of them.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "ReportIngest/Testing/ReportGenerator.h"
#include "ReportIngest/Testing/SeedStatements.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/CommandLine/CommandLine.h"
#include "Sharewell/CommandLine/ToolRun.h"

namespace {

const char kUsage[] =
    "usage: vntsamplereports seed-sql [SERVER-URL [PATCHELS]]\n"
    "       vntsamplereports reports FOLDER [COMPUTERS [FIRST-COMPUTER-ID [PATCHELS]]]\n";

// A count or id of the command line: a whole number from 1 up.
std::uint32_t NumberArgument(const std::string& text, const char* name) {
    std::uint32_t number = 0;
    try {
        number = ParseUInt32Numeral(ConstData(text));
    } catch (const NotANumeral&) {
    } catch (const NumeralTooLarge&) {}
    if (number < 1)
        throw UsageError(std::string(name) + " needs a whole number from 1 to 4294967295, not \"" + text + "\"");
    return number;
}

int WriteReports(const std::vector<std::string>& operands) {
    ReportGeneratorOptions options;
    options.ComputerCount = operands.size() > 2 ? NumberArgument(operands[2], "COMPUTERS") : 3;
    if (operands.size() > 3) options.FirstComputerID = NumberArgument(operands[3], "FIRST-COMPUTER-ID");
    if (operands.size() > 4) options.PatchelsPerSite = NumberArgument(operands[4], "PATCHELS");
    const std::filesystem::path folder(operands[1]);
    ExplainFailure("cannot make the folder " + folder.string(), [&] { std::filesystem::create_directories(folder); });
    ReportGenerator generator(options);
    const auto reports = generator.MakeRound(true);
    for (std::uint32_t index = 0; index < reports.size(); ++index) {
        const auto file = folder / ("report-" + std::to_string(generator.ComputerID(index)) + ".txt");
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << reports[index];
        if (!out.flush()) throw ToolFailure("cannot write " + file.string());
        std::cout << file.string() << '\n';
    }
    return 0;
}

int Run(const std::vector<std::string>& arguments) {
    const CommandLine line(arguments, {.leadingOperands = arguments.size()});
    const std::vector<std::string>& operands = line.Operands();
    const std::string command = operands.empty() ? "" : operands[0];
    if (command == "seed-sql") {
        if (operands.size() > 3) throw UsageError("seed-sql takes at most SERVER-URL and PATCHELS");
        FillSeedOptions seed;
        ReportGeneratorOptions generator;
        if (operands.size() >= 2) seed.ServerURL = operands[1];
        if (operands.size() == 3) {
            generator.PatchelsPerSite = NumberArgument(operands[2], "PATCHELS");
            seed.DefinePatchels = true;
        }
        for (const std::string& statement : FillSeedStatements(generator, seed)) std::cout << statement << ";\n";
        return 0;
    }
    if (command == "reports") {
        if (operands.size() < 2 || operands.size() > 5)
            throw UsageError("reports takes FOLDER and up to three numbers");
        return WriteReports(operands);
    }
    throw UsageError(command.empty() ? "a command is needed" : "unknown command " + command);
}

}  // namespace

int main(int argc, char** argv) {
    return RunTool({"vntsamplereports", kUsage}, std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr,
                   Run);
}
