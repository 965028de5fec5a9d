// Costs of the settings paths the root server takes per request: a bounded
// number read from "Client", a server-subsection read, and a dated write.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "RootServer/Settings/ClientSettings.h"
#include "RootServer/Settings/ClientSettingsInternal.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

// Points the installation at a temporary folder for the whole run.
class BenchmarkInstallation {
public:
    BenchmarkInstallation() {
        setenv(kInstallationRootVariable, folder_.Path().c_str(), 1);
        ClientSubsectionSettings().SetString("_VNTGather_Download_Limit", "4096");
        GatherServiceSettings().SetNumber("Interval", 60);
    }

private:
    test_support::TemporaryFolder folder_{"vnt-settings-bench"};
};

const BenchmarkInstallation& Installation() {
    static const BenchmarkInstallation installation;
    return installation;
}

void ReadClientNumber(benchmark::State& state) {
    Installation();
    std::uint32_t value = 0;
    for (auto _ : state) {
        GetClientSettingNumber("_VNTGather_Download_Limit", value, 0, 1u << 20, 10);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(ReadClientNumber);

void ReadServerNumber(benchmark::State& state) {
    Installation();
    for (auto _ : state) benchmark::DoNotOptimize(GatherServiceSettings().GetNumberOr("Interval", 0));
}
BENCHMARK(ReadServerNumber);

void WriteDatedClientText(benchmark::State& state) {
    Installation();
    for (auto _ : state)
        benchmark::DoNotOptimize(ClientSubsectionSettings().SetString("_VNTGather_Bench_Text", "value"));
}
BENCHMARK(WriteDatedClientText);

}  // namespace
