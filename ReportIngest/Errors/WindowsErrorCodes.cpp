#include "ReportIngest/Errors/WindowsErrorCodes.h"
#include "ReportIngest/Errors/WindowsErrorCodesInternal.h"

#include <utility>

namespace {

struct NumberRange {
    std::uint32_t first;
    std::uint32_t last;
};

// The Win32 error numbers that have a class of their own.
constexpr NumberRange kRanges[] = {
    {0, 34},      {36, 36},     {38, 39},     {50, 72},     {80, 80},     {82, 82},     {84, 89},     {100, 114},
    {117, 162},   {164, 164},   {167, 167},   {170, 170},   {173, 174},   {180, 180},   {182, 183},   {186, 193},
    {195, 198},   {201, 203},   {205, 206},   {208, 209},   {212, 212},   {214, 218},   {230, 234},   {240, 240},
    {254, 255},   {259, 259},   {266, 267},   {275, 278},   {282, 282},   {288, 288},   {298, 303},   {317, 318},
    {487, 487},   {534, 536},   {994, 999},   {1001, 1022}, {1051, 1084}, {1100, 1132}, {1140, 1142}, {1150, 1173},
    {1175, 1176}, {1178, 1181}, {1200, 1265}, {1271, 1271}, {1273, 1286},
};

constexpr std::size_t CountNumbers() {
    std::size_t count = 0;
    for (const NumberRange& range : kRanges) count += range.last - range.first + 1;
    return count;
}
static_assert(CountNumbers() == kWindowsErrorCodeCount);

constexpr std::array<std::uint32_t, kWindowsErrorCodeCount> ExpandNumbers() {
    std::array<std::uint32_t, kWindowsErrorCodeCount> numbers{};
    std::size_t next = 0;
    for (const NumberRange& range : kRanges) {
        for (std::uint32_t n = range.first; n <= range.last; ++n) numbers[next++] = n;
    }
    return numbers;
}

constexpr std::array<std::uint32_t, kWindowsErrorCodeCount> kNumbers = ExpandNumbers();

template <std::size_t... Index>
void RegisterThrowers(std::index_sequence<Index...>) {
    auto& throwers = WindowsErrorThrowers();
    ((throwers[kNumbers[Index]] = &Windows::ErrorCode<Windows::Error, kNumbers[Index]>::Throw), ...);
}

}  // namespace

const std::array<std::uint32_t, kWindowsErrorCodeCount>& WindowsErrorCodeNumbers() { return kNumbers; }

void RegisterWindowsErrorCodes() { RegisterThrowers(std::make_index_sequence<kWindowsErrorCodeCount>()); }
