// Fuzz target of the statistic values the fill pass reads from an agent's
// report: the first byte chooses a reader, then come a type name up to a NUL
// and the value text. A plain value is converted as its type says (a type
// name that is no sample type is refused by validation); a timed value's
// descriptor gives its sample type, and then its time range and value are
// read. A floating-point value that is read must be the value the standard
// library's strtod reads from the same text without its blanks, bit for bit
// (infinite past the largest double, 0 below the smallest, with its sign);
// an integer's, the value of strtoull.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "ReportIngest/Message/StatisticalSamples.h"
#include "Sharewell/FuzzSupport/FuzzInput.h"

namespace {

constexpr const char* kSampleTypes[] = {"boolean", "integer", "floating point"};

std::string WithoutBlanks(std::string_view text) {
    std::string kept;
    for (const char c : text)
        if (c != ' ') kept.push_back(c);
    return kept;
}

void CheckFloatingPoint(std::string_view text, double read) {
    const std::string plain = WithoutBlanks(text);
    char* end = nullptr;
    const double expected = std::strtod(plain.c_str(), &end);
    if (end != plain.c_str() + plain.size()) __builtin_trap();  // read a text strtod does not read whole
    if (std::memcmp(&expected, &read, sizeof read) != 0) __builtin_trap();
}

void CheckInteger(std::string_view text, double read) {
    const std::string plain(text);
    errno = 0;
    char* end = nullptr;
    const unsigned long long expected = std::strtoull(plain.c_str(), &end, 10);
    if (errno != 0 || end != plain.c_str() + plain.size()) __builtin_trap();
    if (static_cast<double>(expected) != read) __builtin_trap();
}

void ReadPlainValue(std::string_view type, std::string_view value) {
    const double read = ConvertStatisticalValue(value, type);
    if (type == "floating point") CheckFloatingPoint(value, read);
    if (type == "integer") CheckInteger(value, read);
    if (type == "boolean" && read != 0.0 && read != 1.0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::uint8_t choice = input.TakeByte();
    // The low bit: a plain or a timed value; the next two: one of the sample
    // types by its index, or (3) the type or the timed descriptor as the
    // text the input gives.
    const bool timed = (choice & 1) != 0;
    const std::size_t index = (choice >> 1) % 4;
    const std::string_view given = input.TakeField();
    const std::string_view value = input.TakeRest();
    try {
        if (!timed) {
            ReadPlainValue(index < 3 ? std::string_view(kSampleTypes[index]) : given, value);
            return 0;
        }
        const std::string descriptor =
            index < 3 ? "timed( time range, " + std::string(kSampleTypes[index]) + " )" : std::string(given);
        if (!IsTimedDescriptor(descriptor)) return 0;
        const std::string type = GetTimedSampleType(descriptor);
        const TimedSample sample = ParseTimedSample(value, type);
        if (type == "boolean" && sample.Value != 0.0 && sample.Value != 1.0) __builtin_trap();
    } catch (const std::exception&) {}
    return 0;
}
