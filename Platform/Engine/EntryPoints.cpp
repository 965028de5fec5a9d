// The entry points a host binds: the life of one expression from its text
// to its values.

#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Engine/EngineEntryPoints.h"
#include "Platform/Engine/EngineErrors.h"
#include "Platform/Engine/Evaluation.h"
#include "Platform/Engine/ModuleVersionNote.h"
#include "Platform/Engine/Parser.h"

// Both macros feed the version note below and the two functions at the end of the file, so the
// block read from the library file and the values reported at run time agree. They must stay plain
// string literals, because the note macro pastes them into assembler text.
#define VNT_ENGINE_FILE_VERSION "7.0.9.110"
#define VNT_ENGINE_MODULE_NAME "libVNTEngine.so"

VNT_MODULE_VERSION_NOTE(VNT_ENGINE_FILE_VERSION, VNT_ENGINE_MODULE_NAME);

struct InspectorExpressionHandle {
    InspectorContext* context = nullptr;
    std::string text;
    bool parsed = false;
    ParsedExpression expression;
    std::string precoercionName;
    // How values become texts; resolved at the first evaluation after
    // parsing or coercion.
    bool outputResolved = false;
    std::unique_ptr<TextConverter> output;
    // Members are destroyed in reverse order, so deleting the handle releases the arena, and runs
    // the destroy functions of its values, while the converter and the parsed expression still
    // exist.
    Evaluation evaluation;
    std::vector<InspectorValueText> values;
    std::size_t next = 0;
    bool hasFingerprint = false;
    Fingerprinter fingerprint;
};

namespace {

InspectorExpressionHandle& Checked(InspectorExpressionHandle* handle) {
    if (handle == nullptr) throw std::invalid_argument("no expression");
    return *handle;
}

// Guards the calls that need a finished parse: a null handle raises invalid_argument, an unparsed
// one CannotEvaluateNow.
InspectorExpressionHandle& Parsed(InspectorExpressionHandle* handle) {
    InspectorExpressionHandle& expression = Checked(handle);
    if (!expression.parsed) throw CannotEvaluateNow();
    return expression;
}

void ReleaseValues(InspectorExpressionHandle& expression) {
    // The list goes first because its entries may point at text inside the arena. Every value
    // pointer handed to the host earlier is invalid after this.
    expression.values.clear();
    expression.next = 0;
    expression.evaluation.arena.Release();
}

// Evaluates the expression into its list of value texts, feeding each value
// to the fingerprint and, when given, to an outside fingerprinter too.
void Evaluate(InspectorExpressionHandle& expression, Fingerprinter* outside) {
    ReleaseValues(expression);
    Node& root = *expression.expression.root;
    // The converter is looked up once per root type. A "string" root needs none, so a null output
    // is normal there; for any other type it means no conversion exists, and each evaluation
    // throws.
    if (!expression.outputResolved) {
        expression.output = root.type->name == "string" ? nullptr : MakeTextConverter(root.type);
        expression.outputResolved = true;
    }
    if (root.type->name != "string" && !expression.output) throw ValueNotConverted();
    Evaluation& evaluation = expression.evaluation;
    evaluation.context = expression.context;
    evaluation.its.assign(expression.expression.slotCount, nullptr);
    // Inspector callbacks find their context and memory through this scope, so it must be in place
    // before the root runs. It is undone on exceptions too.
    CurrentEvaluationScope scope(evaluation);
    // Collected in a local and stored only after the last value, so a failing evaluation never
    // leaves a half-built fingerprint in the handle. The outside fingerprinter is fed directly and
    // keeps whatever it received before a failure.
    Fingerprinter fingerprint;
    auto emit = [&](void* value) {
        inspector_string text = expression.output ? expression.output->ToString(evaluation, value)
                                                  : *static_cast<const inspector_string*>(value);
        // The host's length field has 32 bits; without this check a text of 4294967296 bytes would
        // be reported as length 0.
        if (text.length > UINT32_MAX) throw ValueNotConverted();
        for (Fingerprinter* f : {&fingerprint, outside}) {
            if (f == nullptr) continue;
            // A type's own fingerprint function sees the value itself; other types are represented
            // by the bytes of their text.
            if (root.type->fingerprint != nullptr)
                root.type->fingerprint(*f, value);
            else
                Fingerprint_Byte_Range(*f, text.text, text.text + text.length);
        }
        expression.values.push_back(InspectorValueText{text.text, static_cast<std::uint32_t>(text.length)});
    };
    try {
        if (root.plural) {
            root.Each(evaluation, [&](void* value) {
                emit(value);
                return true;
            });
        } else {
            emit(root.One(evaluation));
        }
    } catch (const NoSuchObject&) {
        throw ArgumentDoesNotExist();
    }
    expression.fingerprint = fingerprint;
    expression.hasFingerprint = true;
}

// Returns null at the end of the list and on every further call. The pointers stay good because
// the list is complete before the first is handed out and is not touched until the values are
// released.
const InspectorValueText* NextValue(InspectorExpressionHandle& expression) {
    if (expression.next >= expression.values.size()) return nullptr;
    return &expression.values[expression.next++];
}

}  // namespace

InspectorExpressionHandle* Create_New_Inspector_Expression(InspectorContext* context) {
    auto* expression = new InspectorExpressionHandle();
    expression->context = context;
    return expression;
}

void Delete_Inspector_Expression(InspectorExpressionHandle* handle) { delete handle; }

bool Add_Text_To_Inspector_Expression(InspectorExpressionHandle* handle, const char* text, std::size_t length) {
    InspectorExpressionHandle& expression = Checked(handle);
    // With length 0 the text pointer is not used, so it may be null.
    if (length > 0) expression.text.append(text, length);
    return true;
}

bool End_Text_Of_Inspector_Expression(InspectorExpressionHandle* handle) {
    InspectorExpressionHandle& expression = Checked(handle);
    ReleaseValues(expression);
    // Cleared before parsing: if ParseExpression throws, the handle counts as unparsed and the
    // evaluating calls refuse it.
    expression.parsed = false;
    expression.hasFingerprint = false;
    expression.outputResolved = false;
    expression.output.reset();
    expression.expression = ParseExpression(expression.text);
    // Taken now because coercion replaces the root, and with it the type.
    expression.precoercionName = expression.expression.root->type->name;
    expression.parsed = true;
    return true;
}

bool Coerce_Inspector_Expression(InspectorExpressionHandle* handle, const char* typeName, const char* displayName) {
    InspectorExpressionHandle& expression = Parsed(handle);
    if (typeName == nullptr) throw std::invalid_argument("no type name");
    std::string name(typeName);
    std::string shown = displayName != nullptr ? displayName : name;
    ReleaseValues(expression);
    // If CoerceNode throws, the old root and its converter remain in use, though the values are
    // already gone. On success the converter is dropped, since it was chosen for the old root's
    // type.
    expression.expression.root = CoerceNode(expression.expression.root, name, shown);
    expression.outputResolved = false;
    expression.output.reset();
    return true;
}

const InspectorValueText* First_Value_Of_Inspector_Expression(InspectorExpressionHandle* handle) {
    InspectorExpressionHandle& expression = Parsed(handle);
    Evaluate(expression, nullptr);
    return NextValue(expression);
}

const InspectorValueText* Next_Value_Of_Inspector_Expression(InspectorExpressionHandle* handle) {
    return NextValue(Parsed(handle));
}

const InspectorValueText* First_Value_Of_Inspector_Expression_With_Fingerprint(InspectorExpressionHandle* handle,
                                                                               Fingerprinter* fingerprinter) {
    InspectorExpressionHandle& expression = Parsed(handle);
    // All values are computed here, so the outside fingerprinter has seen every one before the
    // first is returned. That is why the matching Next call ignores its fingerprinter argument.
    Evaluate(expression, fingerprinter);
    return NextValue(expression);
}

const InspectorValueText* Next_Value_Of_Inspector_Expression_With_Fingerprint(InspectorExpressionHandle* handle,
                                                                              Fingerprinter*) {
    return NextValue(Parsed(handle));
}

bool Inspector_Expression_Seems_Unchanged(InspectorExpressionHandle* handle) {
    InspectorExpressionHandle& expression = Parsed(handle);
    bool had = expression.hasFingerprint;
    Fingerprinter previous = expression.fingerprint;
    // Withdrawn before evaluating, so that if Evaluate throws, the older fingerprint is not taken
    // for a current one. The first call without an earlier evaluation returns false but leaves a
    // fingerprint for the next.
    expression.hasFingerprint = false;
    Evaluate(expression, nullptr);
    return had && previous == expression.fingerprint;
}

// Keeps the parse and the fingerprint; Next calls give null until a First call evaluates again.
void Reset_Inspector_Expression(InspectorExpressionHandle* handle) { ReleaseValues(Checked(handle)); }

void Clear_Inspector_Caches() {}

bool Is_Inspector_Expression_Plural(InspectorExpressionHandle* handle) {
    return Parsed(handle).expression.root->plural;
}

bool Is_Inspector_Expression_Singular(InspectorExpressionHandle* handle) {
    return !Parsed(handle).expression.root->plural;
}

void Precoercion_Type_Name_Of_Inspector_Expression(InspectorExpressionHandle* handle, InspectorTextRange* name) {
    InspectorExpressionHandle& expression = Parsed(handle);
    if (name == nullptr) throw std::invalid_argument("no name range");
    // The range points into the handle's own string, so it lasts until the text is parsed again or
    // the handle is deleted.
    name->begin = expression.precoercionName.data();
    name->end = name->begin + expression.precoercionName.size();
}

// Compares with the stored fingerprint without evaluating, so it also accepts an unparsed handle
// and answers false there.
bool Fingerprint_Seems_Unchanged(InspectorExpressionHandle* handle, const Fingerprinter* fingerprint) {
    InspectorExpressionHandle& expression = Checked(handle);
    return fingerprint != nullptr && expression.hasFingerprint && *fingerprint == expression.fingerprint;
}

const char* Engine_File_Version() { return VNT_ENGINE_FILE_VERSION; }
const char* Engine_Module_Name() { return VNT_ENGINE_MODULE_NAME; }
