// Fuzz target of relevance evaluation: any short text is parsed as an
// expression, coerced to "string" as the hosts do, and evaluated, every value
// read, over the built-in types and operators. The text is held short, with
// few list separators, so that a well-formed expression cannot rightly ask
// for more work than a run may take (lists joined by operators multiply).

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "Platform/Engine/Engine.h"

namespace {

constexpr std::size_t kLongestExpression = 256;
constexpr std::size_t kMostSeparators = 6;
constexpr int kMostValues = 1000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (size > kLongestExpression) return 0;
    std::size_t separators = 0;
    for (const char c : text) separators += c == ';' || c == ',';
    if (separators > kMostSeparators) return 0;
    InspectorExpressionHandle* expression = Create_New_Inspector_Expression(nullptr);
    try {
        Add_Text_To_Inspector_Expression(expression, text.data(), text.size());
        End_Text_Of_Inspector_Expression(expression);
        Coerce_Inspector_Expression(expression, "string", "string");
        int values = 0;
        for (const InspectorValueText* value = First_Value_Of_Inspector_Expression(expression);
             value && values < kMostValues; value = Next_Value_Of_Inspector_Expression(expression), ++values) {
            if (value->length > 0 && !value->text) __builtin_trap();
        }
        static_cast<void>(Inspector_Expression_Seems_Unchanged(expression));
    } catch (const std::exception&) {}
    Delete_Inspector_Expression(expression);
    return 0;
}
