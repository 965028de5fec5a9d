// vntsamplereports: writes the generator's reports as files, and the seed
// rows they need as SQL, so that a person can try the road from a posted
// report to database rows by hand (see the README's run command), and so
// that the benchmarks can fill a database of many computers.
//
//   vntsamplereports seed-sql [SERVER-URL [PATCHELS]] [ACTION-SITE OPTIONS]
//   vntsamplereports reports FOLDER [COMPUTERS [FIRST-COMPUTER-ID [PATCHELS]]]
//                    [ACTION-SITE OPTIONS] [--action ID]... [--fixed]
//                    [--site-url URL [--site-version N]]
//
// PATCHELS: the number of Patchels of the generated site (20 when not
// given); seed-sql then also defines them as the site's objects, and each
// report carries a result for every one of them. The action-site options
// name another action site (--action-site-url, --action-site-version); the
// reports then name the actions given (--action, again for each) instead of
// the generated ones, every one fixed with --fixed. --site-url names the
// content site the reports carry Patchel results and analyses of instead of
// the generated one, which no deployment subscribes to (the filling service
// discards the sections of a site it does not know).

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
    "usage: vntsamplereports seed-sql [SERVER-URL [PATCHELS]] [--action-site-url URL]\n"
    "       vntsamplereports reports FOLDER [COMPUTERS [FIRST-COMPUTER-ID [PATCHELS]]]\n"
    "                        [--action-site-url URL] [--action-site-version N] [--action ID]... [--fixed]\n"
    "                        [--site-url URL [--site-version N]]\n"
    "  --action-site-url      the gather URL of the action site the reports name\n"
    "  --action-site-version  the version of it the computers hold (default 1)\n"
    "  --action               an action the reports carry a result of (given again for each; default: five\n"
    "                         generated ones from 10 up)\n"
    "  --fixed                every action ran and is no longer relevant, rather than a random state\n"
    "  --site-url             the gather URL of the content site the reports carry results of, instead of\n"
    "                         a generated one no deployment knows\n"
    "  --site-version         the version of it the computers hold (default 1)\n";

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

// The action site and actions of the options.
void ApplyActionSiteOptions(const CommandLine& line, ReportGeneratorOptions& options) {
    if (const auto url = line.Get("--action-site-url")) options.ActionSiteURL = *url;
    if (const auto version = line.Get("--action-site-version"))
        options.ActionSiteVersion = NumberArgument(*version, "--action-site-version");
    for (const std::string& id : line.All("--action")) options.ActionIDs.push_back(NumberArgument(id, "--action"));
    options.ActionsFixed = line.Has("--fixed");
}

// The content site of the options, named after its URL's last segment.
void ApplyContentSiteOptions(const CommandLine& line, ReportGeneratorOptions& options) {
    const auto url = line.Get("--site-url");
    if (!url) {
        if (line.Has("--site-version")) throw UsageError("--site-version needs --site-url");
        return;
    }
    GeneratedSite site;
    site.URL = *url;
    site.Name = url->substr(url->find_last_of('/') + 1);
    if (const auto version = line.Get("--site-version")) site.Version = NumberArgument(*version, "--site-version");
    options.Sites = {site};
}

int WriteReports(const CommandLine& line) {
    const std::vector<std::string>& operands = line.Operands();
    ReportGeneratorOptions options;
    ApplyActionSiteOptions(line, options);
    ApplyContentSiteOptions(line, options);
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
    const CommandLine line(arguments, {.values = {"--action-site-url", "--action-site-version", "--action",
                                                  "--site-url", "--site-version"},
                                       .flags = {"--fixed"}});
    const std::vector<std::string>& operands = line.Operands();
    const std::string command = operands.empty() ? "" : operands[0];
    if (command == "seed-sql") {
        if (operands.size() > 3) throw UsageError("seed-sql takes at most SERVER-URL and PATCHELS");
        if (line.Has("--action") || line.Has("--action-site-version") || line.Has("--fixed"))
            throw UsageError("seed-sql takes only --action-site-url of the action-site options");
        if (line.Has("--site-url") || line.Has("--site-version"))
            throw UsageError("seed-sql defines the generated site; --site-url is for reports");
        FillSeedOptions seed;
        ReportGeneratorOptions generator;
        ApplyActionSiteOptions(line, generator);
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
        return WriteReports(line);
    }
    throw UsageError(command.empty() ? "a command is needed" : "unknown command " + command);
}

}  // namespace

int main(int argc, char** argv) {
    return RunTool({"vntsamplereports", kUsage}, std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr,
                   Run);
}
