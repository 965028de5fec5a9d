// What parsing and evaluating costs over an inspector with 100,000 objects,
// as a custom report over a large deployment would ask.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "Platform/Engine/Tests/TestInspector.h"

namespace {

// Also scales the item rate in Evaluate. The 99990 in ParseAndEvaluate is a literal and does not
// follow it.
constexpr long kObjects = 100000;

// Built once and shared by the benchmarks, which call this before their timed loops so that the
// set-up is not measured.
TestInspector& Inspector() {
    static TestInspector inspector(kObjects);
    return inspector;
}

// The caller owns the handle and must pass it to Delete_Inspector_Expression.
InspectorExpressionHandle* Parse(const char* text) {
    InspectorExpressionHandle* handle = Create_New_Inspector_Expression(nullptr);
    Add_Text_To_Inspector_Expression(handle, text, std::strlen(text));
    End_Text_Of_Inspector_Expression(handle);
    return handle;
}

// Times creating, parsing and deleting the expression; no value is ever asked for.
void ParseOnly(benchmark::State& state) {
    Inspector();
    for (auto _ : state) {
        InspectorExpressionHandle* handle =
            Parse("names of objects whose (id of it mod 7 = 0 and parity of it = \"odd\")");
        Delete_Inspector_Expression(handle);
    }
}
BENCHMARK(ParseOnly);

// Parses once and evaluates every round, reading every value.
void Evaluate(benchmark::State& state, const char* text) {
    Inspector();
    InspectorExpressionHandle* handle = Parse(text);
    // Done once before the loop, so neither parsing nor coercion enters the measured time.
    Coerce_Inspector_Expression(handle, "string", "string");
    std::size_t values = 0;
    for (auto _ : state) {
        // Reset each round, so the counter reports the values of one round and not their sum.
        values = 0;
        for (const InspectorValueText* v = First_Value_Of_Inspector_Expression(handle); v != nullptr;
             v = Next_Value_Of_Inspector_Expression(handle))
            ++values;
        benchmark::DoNotOptimize(values);
    }
    state.counters["values"] = static_cast<double>(values);
    // Counts objects, not values: 10 rounds give 1,000,000 items even when the filter lets few
    // through.
    state.SetItemsProcessed(state.iterations() * kObjects);
    Delete_Inspector_Expression(handle);
}

void NumberOfObjects(benchmark::State& state) { Evaluate(state, "number of objects"); }
BENCHMARK(NumberOfObjects)->Unit(benchmark::kMillisecond);

void NumberOfObjectsWhose(benchmark::State& state) {
    Evaluate(state, "number of objects whose (parity of it = \"even\")");
}
BENCHMARK(NumberOfObjectsWhose)->Unit(benchmark::kMillisecond);

void NamesOfObjectsWhose(benchmark::State& state) {
    Evaluate(state, "names of objects whose (id of it mod 3 = 0 and name of it ends with \"9\")");
}
BENCHMARK(NamesOfObjectsWhose)->Unit(benchmark::kMillisecond);

void AllNames(benchmark::State& state) { Evaluate(state, "names of objects"); }
BENCHMARK(AllNames)->Unit(benchmark::kMillisecond);

// Measures the full life of an expression, with parsing and coercion inside the loop, and reads
// only the first value.
void ParseAndEvaluate(benchmark::State& state) {
    Inspector();
    for (auto _ : state) {
        InspectorExpressionHandle* handle = Parse("number of objects whose (id of it > 99990)");
        Coerce_Inspector_Expression(handle, "string", "string");
        benchmark::DoNotOptimize(First_Value_Of_Inspector_Expression(handle));
        Delete_Inspector_Expression(handle);
    }
}
BENCHMARK(ParseAndEvaluate)->Unit(benchmark::kMillisecond);

}  // namespace
