// A stand-in engine file for the loading tests: the sixteen entry points as
// stubs that are bound but never called, and a version block chosen at build
// time (FAKE_FILE_VERSION; FAKE_MODULE_NAME, or no module name when it is not
// defined). With FAKE_FIFTEEN_ENTRY_POINTS the last entry point is missing.

#include "Platform/Engine/EngineEntryPoints.h"
#include "Platform/Engine/ModuleVersionNote.h"

#ifdef FAKE_MODULE_NAME
VNT_MODULE_VERSION_NOTE(FAKE_FILE_VERSION, FAKE_MODULE_NAME);
#else
// The same note with FileVersion alone.
__asm__(
    ".pushsection .note.vnt.version,\"a\",@note\n"
    ".balign 4\n"
    ".long 4\n"
    ".long 8472f - 8471f\n"
    ".long 1\n"
    ".asciz \"VNT\"\n"
    ".balign 4\n"
    "8471:\n"
    ".asciz \"FileVersion\"\n"
    ".asciz \"" FAKE_FILE_VERSION
    "\"\n"
    "8472:\n"
    ".balign 4\n"
    ".popsection\n");
#endif

InspectorExpressionHandle* Create_New_Inspector_Expression(InspectorContext*) { return nullptr; }
void Delete_Inspector_Expression(InspectorExpressionHandle*) {}
bool Add_Text_To_Inspector_Expression(InspectorExpressionHandle*, const char*, std::size_t) { return false; }
bool End_Text_Of_Inspector_Expression(InspectorExpressionHandle*) { return false; }
bool Coerce_Inspector_Expression(InspectorExpressionHandle*, const char*, const char*) { return false; }
const InspectorValueText* First_Value_Of_Inspector_Expression(InspectorExpressionHandle*) { return nullptr; }
const InspectorValueText* Next_Value_Of_Inspector_Expression(InspectorExpressionHandle*) { return nullptr; }
const InspectorValueText* First_Value_Of_Inspector_Expression_With_Fingerprint(InspectorExpressionHandle*,
                                                                               Fingerprinter*) {
    return nullptr;
}
const InspectorValueText* Next_Value_Of_Inspector_Expression_With_Fingerprint(InspectorExpressionHandle*,
                                                                              Fingerprinter*) {
    return nullptr;
}
bool Inspector_Expression_Seems_Unchanged(InspectorExpressionHandle*) { return false; }
void Reset_Inspector_Expression(InspectorExpressionHandle*) {}
void Clear_Inspector_Caches() {}
bool Is_Inspector_Expression_Plural(InspectorExpressionHandle*) { return false; }
bool Is_Inspector_Expression_Singular(InspectorExpressionHandle*) { return false; }
void Precoercion_Type_Name_Of_Inspector_Expression(InspectorExpressionHandle*, InspectorTextRange*) {}
#ifndef FAKE_FIFTEEN_ENTRY_POINTS
bool Fingerprint_Seems_Unchanged(InspectorExpressionHandle*, const Fingerprinter*) { return false; }
#endif
