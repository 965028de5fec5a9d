// Fuzz target of the relevance parser: any text is given to an expression in
// pieces the input chooses, parsed and type-checked, then coerced to
// "string" as the hosts do. Expressions are not evaluated: a well-formed
// one may rightly run as long as it asks.

#include <cstddef>
#include <cstdint>
#include <exception>

#include "Platform/Engine/Engine.h"
#include "Sharewell/FuzzSupport/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::size_t piece = input.TakeBelow(16) + 1;
    InspectorExpressionHandle* expression = Create_New_Inspector_Expression(nullptr);
    try {
        while (input.Remaining() > 0) {
            const std::string_view text = input.TakeText(piece);
            Add_Text_To_Inspector_Expression(expression, text.data(), text.size());
        }
        End_Text_Of_Inspector_Expression(expression);
        Coerce_Inspector_Expression(expression, "string", "string");
        static_cast<void>(Is_Inspector_Expression_Plural(expression));
    } catch (const std::exception&) {}
    Delete_Inspector_Expression(expression);
    return 0;
}
