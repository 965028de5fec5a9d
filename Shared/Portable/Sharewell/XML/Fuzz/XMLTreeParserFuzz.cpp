// libFuzzer target for the XML tree parser: any bytes, fed whole and in two
// chunks, must give either an error or a tree within the limits, and never a
// crash, a leak or undefined behaviour.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "Sharewell/XML/XMLTreeParser.h"

namespace {

// Small enough that the fuzzer reaches both bounds within a short input.
constexpr XMLLimits kLimits{64, 5000, 32};

// Walks the tree with a work list (never recursion) and stops the run when
// it is deeper or larger than the limits allow.
void CheckWithinLimits(const XMLNode& root) {
    std::vector<std::pair<const XMLNode*, std::size_t>> pending{{&root, 1}};
    std::size_t elements = 0;
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        if (depth > kLimits.depth || ++elements > kLimits.elements) __builtin_trap();
        for (const auto& child : node->GetChildren()) pending.emplace_back(child.get(), depth + 1);
    }
}

void Parse(const char* data, std::size_t size, std::size_t split) {
    XMLTreeParserPL parser(kLimits);
    parser.Begin();
    parser.Receive(ConstData(data, split));
    parser.Receive(ConstData(data + split, size - split));
    parser.End();
    if (!parser.HasError() && parser.GetRoot()) CheckWithinLimits(*parser.GetRoot());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const char* data = reinterpret_cast<const char*>(bytes);
    Parse(data, size, size);
    if (size > 1) Parse(data, size, (static_cast<std::size_t>(bytes[0]) * 7919) % size);
    return 0;
}
