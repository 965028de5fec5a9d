// Reading one large Patchel record: a body of about 1 MB describing every
// action between include comments, with one settings entry per action (by
// content ID), at 1,000, 10,000 and 16,000 actions, beside a plain loop that
// looks at every byte of the same fields once (the least any reading costs).
// README.md has the numbers.
//
//   patchel_read_benchmark --benchmark_repetitions=3

#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "Database/Objects/DatabaseObject.h"
#include "Store/Patchel/VNTPatchel.h"

namespace {

constexpr std::size_t kBodyBytes = 1000000;

DatabaseObject LargePatchel(int actions) {
    DatabaseObject object;
    object.SetSiteID(7);
    object.Sitename = "Updates__3";
    object.ID = 40;
    object.IsPatchel = true;
    object.Name = "Many actions";
    const std::string comment = "<!--#include file=\"x\"-->";
    std::string body;
    for (int action = 1; action <= actions; ++action) {
        const std::string id = "Action" + std::to_string(action);
        const std::string anchor = "<A href=\"cid:" + id + "\">";
        body += anchor + comment + "Run " + anchor + "this</A> now." + comment + "\n";
        object.AddField("content-id", static_cast<std::uint32_t>(action), id);
        object.AddField(
            "actionsettings", static_cast<std::uint32_t>(action),
            "<ActionSettings ContentID=\"" + id + "\"><Settings><HasRetry>true</HasRetry></Settings></ActionSettings>");
    }
    if (body.size() < kBodyBytes) body += std::string(kBodyBytes - body.size(), 'x');
    object.AddField("body", 0, body);
    return object;
}

void ReadPatchel(benchmark::State& state) {
    const int actions = static_cast<int>(state.range(0));
    const DatabaseObject object = LargePatchel(actions);
    {
        const VNTPatchel patchel(object, {});
        const auto& read = patchel.GetActions();
        if (read.size() != static_cast<std::size_t>(actions) || read.back().Settings == nullptr ||
            read.back().Description.linkText != "this" || read.back().ContentID != "Action" + std::to_string(actions))
            throw std::logic_error("the Patchel read does not hold what its fields hold");
    }
    for (auto _ : state) {
        VNTPatchel patchel(object, {});
        benchmark::DoNotOptimize(patchel);
    }
}

// Every byte of every field looked at once.
void PlainLoopOverTheFields(benchmark::State& state) {
    const DatabaseObject object = LargePatchel(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (const DatabaseField& field : object.Fields)
            for (char c : field.Contents) sum += static_cast<unsigned char>(c);
        benchmark::DoNotOptimize(sum);
    }
}

}  // namespace

BENCHMARK(ReadPatchel)->Arg(1000)->Arg(10000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainLoopOverTheFields)->Arg(1000)->Arg(10000)->Arg(16000)->Unit(benchmark::kMillisecond);
