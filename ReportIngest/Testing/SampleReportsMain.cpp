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

#include "ReportIngest/Testing/ReportGenerator.h"
#include "ReportIngest/Testing/SeedStatements.h"
#include "Sharewell/Base/Numerals.h"

namespace {

int Usage() {
    std::cerr << "usage: vntsamplereports seed-sql [SERVER-URL [PATCHELS]]\n"
                 "       vntsamplereports reports FOLDER [COMPUTERS [FIRST-COMPUTER-ID [PATCHELS]]]\n";
    return 2;
}

std::uint32_t NumberArgument(const char* text, std::uint32_t least) {
    const std::uint32_t number = ParseUInt32Numeral(text);
    if (number < least) throw std::invalid_argument(std::string("number too small: ") + text);
    return number;
}

int WriteReports(int argc, char** argv) {
    ReportGeneratorOptions options;
    options.ComputerCount = argc > 3 ? NumberArgument(argv[3], 1) : 3;
    if (argc > 4) options.FirstComputerID = NumberArgument(argv[4], 1);
    if (argc > 5) options.PatchelsPerSite = NumberArgument(argv[5], 1);
    const std::filesystem::path folder(argv[2]);
    std::filesystem::create_directories(folder);
    ReportGenerator generator(options);
    const auto reports = generator.MakeRound(true);
    for (std::uint32_t index = 0; index < reports.size(); ++index) {
        const auto file = folder / ("report-" + std::to_string(generator.ComputerID(index)) + ".txt");
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << reports[index];
        if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
        std::cout << file.string() << '\n';
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::string command = argc > 1 ? argv[1] : "";
        if (command == "seed-sql" && argc <= 4) {
            FillSeedOptions seed;
            ReportGeneratorOptions generator;
            if (argc >= 3) seed.ServerURL = argv[2];
            if (argc == 4) {
                generator.PatchelsPerSite = NumberArgument(argv[3], 1);
                seed.DefinePatchels = true;
            }
            for (const std::string& statement : FillSeedStatements(generator, seed)) std::cout << statement << ";\n";
            return 0;
        }
        if (command == "reports" && argc >= 3 && argc <= 6) return WriteReports(argc, argv);
        return Usage();
    } catch (const std::exception& error) {
        std::cerr << "vntsamplereports: " << error.what() << '\n';
        return 1;
    }
}
