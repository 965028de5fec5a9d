#pragma once
// The sixteen entry points a host binds by name (dlsym) to parse and evaluate
// expressions, with a function-pointer type for each.
//
// Life of an expression:
//   h = Create_New_Inspector_Expression(context)      (context may be null)
//   Add_Text_To_Inspector_Expression(h, text, n)       (any number of pieces)
//   End_Text_Of_Inspector_Expression(h)                parses and checks types;
//                                                      throws the parse errors
//   Precoercion_Type_Name_Of_Inspector_Expression(h, &range)
//   Coerce_Inspector_Expression(h, "html", "html")     throws OperationNotDefined
//   Coerce_Inspector_Expression(h, "string", "string")
//   Is_Inspector_Expression_Plural(h)
//   v = First_Value_Of_Inspector_Expression(h)         null when no value;
//   v = Next_Value_Of_Inspector_Expression(h)          throws evaluation errors
//   Delete_Inspector_Expression(h)                     frees everything
//
// First_Value evaluates the expression in the calling thread with the
// expression's context (Get_Generic_Inspector_Context answers it inside
// inspector callbacks) and starts the list of values again; each value is
// given as its text (the value's "string" conversion when the expression was
// not coerced to "string"). The text a value pointer refers to stays valid
// until the next First_Value, Reset or Delete of the expression. One
// expression is used by one thread at a time; different expressions may be
// evaluated on different threads at once.

#include <cstddef>
#include <cstdint>

#include "Platform/Engine/EngineExport.h"
#include "Platform/Engine/EngineInterface.h"

// What these headers declare is the engine's interface: it keeps default
// visibility while the engine's own internals stay hidden.
#pragma GCC visibility push(default)

// One value's text.
struct InspectorValueText {
    const char* text = nullptr;
    std::uint32_t length = 0;
};

// A text given as [begin, end).
struct InspectorTextRange {
    const char* begin = nullptr;
    const char* end = nullptr;
};

// Opaque expression handle.
struct InspectorExpressionHandle;

extern "C" {

VNT_ENGINE_API InspectorExpressionHandle* Create_New_Inspector_Expression(InspectorContext* context);
VNT_ENGINE_API void Delete_Inspector_Expression(InspectorExpressionHandle* handle);
// Appends more of the expression's text (bytes, not necessarily terminated).
VNT_ENGINE_API bool Add_Text_To_Inspector_Expression(InspectorExpressionHandle* handle, const char* text,
                                                     std::size_t length);
VNT_ENGINE_API bool End_Text_Of_Inspector_Expression(InspectorExpressionHandle* handle);
// Converts the expression's values to the named type: nothing when they
// already are; else the cast of that name from their type; else through
// "string". OperationNotDefined (named after the type) when no way exists;
// ConversionHasWrongType when a cast of that name yields another type.
// displayName names the type in messages (null: typeName).
VNT_ENGINE_API bool Coerce_Inspector_Expression(InspectorExpressionHandle* handle, const char* typeName,
                                                const char* displayName);
VNT_ENGINE_API const InspectorValueText* First_Value_Of_Inspector_Expression(InspectorExpressionHandle* handle);
VNT_ENGINE_API const InspectorValueText* Next_Value_Of_Inspector_Expression(InspectorExpressionHandle* handle);
// As First_Value/Next_Value, also feeding each value's fingerprint (its
// type's fingerprint function, else its text) to the fingerprinter.
VNT_ENGINE_API const InspectorValueText* First_Value_Of_Inspector_Expression_With_Fingerprint(
    InspectorExpressionHandle* handle, Fingerprinter* fingerprinter);
VNT_ENGINE_API const InspectorValueText* Next_Value_Of_Inspector_Expression_With_Fingerprint(
    InspectorExpressionHandle* handle, Fingerprinter* fingerprinter);
// Evaluates again and tells whether the values' fingerprint equals that of
// the previous complete evaluation (false when there was none).
VNT_ENGINE_API bool Inspector_Expression_Seems_Unchanged(InspectorExpressionHandle* handle);
// Frees the values of the last evaluation; the parsed expression stays.
VNT_ENGINE_API void Reset_Inspector_Expression(InspectorExpressionHandle* handle);
// The engine keeps no caches between evaluations; kept for hosts that call it.
VNT_ENGINE_API void Clear_Inspector_Caches();
VNT_ENGINE_API bool Is_Inspector_Expression_Plural(InspectorExpressionHandle* handle);
VNT_ENGINE_API bool Is_Inspector_Expression_Singular(InspectorExpressionHandle* handle);
// The type name of the parsed expression before any coercion; the text lives
// as long as the expression.
VNT_ENGINE_API void Precoercion_Type_Name_Of_Inspector_Expression(InspectorExpressionHandle* handle,
                                                                  InspectorTextRange* name);
// True when the expression's latest complete evaluation had this fingerprint.
VNT_ENGINE_API bool Fingerprint_Seems_Unchanged(InspectorExpressionHandle* handle, const Fingerprinter* fingerprint);

// The engine's version block: FileVersion and ModuleName as the version
// note carries them (see ModuleVersionNote.h).
VNT_ENGINE_API const char* Engine_File_Version();
VNT_ENGINE_API const char* Engine_Module_Name();

}  // extern "C"

using Create_New_Inspector_Expression_Function = decltype(&Create_New_Inspector_Expression);
using Delete_Inspector_Expression_Function = decltype(&Delete_Inspector_Expression);
using Add_Text_To_Inspector_Expression_Function = decltype(&Add_Text_To_Inspector_Expression);
using End_Text_Of_Inspector_Expression_Function = decltype(&End_Text_Of_Inspector_Expression);
using Coerce_Inspector_Expression_Function = decltype(&Coerce_Inspector_Expression);
using First_Value_Of_Inspector_Expression_Function = decltype(&First_Value_Of_Inspector_Expression);
using Next_Value_Of_Inspector_Expression_Function = decltype(&Next_Value_Of_Inspector_Expression);
using First_Value_Of_Inspector_Expression_With_Fingerprint_Function =
    decltype(&First_Value_Of_Inspector_Expression_With_Fingerprint);
using Next_Value_Of_Inspector_Expression_With_Fingerprint_Function =
    decltype(&Next_Value_Of_Inspector_Expression_With_Fingerprint);
using Inspector_Expression_Seems_Unchanged_Function = decltype(&Inspector_Expression_Seems_Unchanged);
using Reset_Inspector_Expression_Function = decltype(&Reset_Inspector_Expression);
using Clear_Inspector_Caches_Function = decltype(&Clear_Inspector_Caches);
using Is_Inspector_Expression_Plural_Function = decltype(&Is_Inspector_Expression_Plural);
using Is_Inspector_Expression_Singular_Function = decltype(&Is_Inspector_Expression_Singular);
using Precoercion_Type_Name_Of_Inspector_Expression_Function = decltype(&Precoercion_Type_Name_Of_Inspector_Expression);
using Fingerprint_Seems_Unchanged_Function = decltype(&Fingerprint_Seems_Unchanged);

// The entry-point names in the order a host binds them.
inline constexpr const char* kEngineEntryPointNames[16] = {
    "Create_New_Inspector_Expression",
    "Delete_Inspector_Expression",
    "Add_Text_To_Inspector_Expression",
    "End_Text_Of_Inspector_Expression",
    "Coerce_Inspector_Expression",
    "First_Value_Of_Inspector_Expression",
    "Next_Value_Of_Inspector_Expression",
    "First_Value_Of_Inspector_Expression_With_Fingerprint",
    "Next_Value_Of_Inspector_Expression_With_Fingerprint",
    "Inspector_Expression_Seems_Unchanged",
    "Reset_Inspector_Expression",
    "Clear_Inspector_Caches",
    "Is_Inspector_Expression_Plural",
    "Is_Inspector_Expression_Singular",
    "Precoercion_Type_Name_Of_Inspector_Expression",
    "Fingerprint_Seems_Unchanged",
};

#pragma GCC visibility pop
