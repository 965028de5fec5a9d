#pragma once
// The version block of a shared library on this platform: an ELF note that a
// host reads from the file before it loads the library.
//
// Layout: a note in the allocated section ".note.vnt.version" with owner
// "VNT" and type 1; its descriptor is a list of NUL-terminated texts taken in
// pairs, name then value ("FileVersion", "7.0.9.110", "ModuleName",
// "libVNTEngine.so", ...).
//
// A library carries one block: put VNT_MODULE_VERSION_NOTE(fileVersion,
// moduleName) once at namespace scope in one of its source files; both
// arguments are string literals. VNT_MODULE_VERSION_NOTE_WITH adds further
// pairs after those two, each written VNT_MODULE_VERSION_PAIR(name, value).

#include <string>
#include <utility>
#include <vector>

#define VNT_MODULE_VERSION_PAIR(name, value) ".asciz \"" name "\"\n.asciz \"" value "\"\n"

#define VNT_MODULE_VERSION_NOTE_WITH(fileVersion, moduleName, morePairs) \
    __asm__(                                                             \
        ".pushsection .note.vnt.version,\"a\",@note\n"                   \
        ".balign 4\n"                                                    \
        ".long 4\n"                                                      \
        ".long 8472f - 8471f\n"                                          \
        ".long 1\n"                                                      \
        ".asciz \"VNT\"\n"                                               \
        ".balign 4\n"                                                    \
        "8471:\n" VNT_MODULE_VERSION_PAIR("FileVersion", fileVersion)    \
            VNT_MODULE_VERSION_PAIR("ModuleName", moduleName) morePairs  \
        "8472:\n"                                                        \
        ".balign 4\n"                                                    \
        ".popsection\n")

#define VNT_MODULE_VERSION_NOTE(fileVersion, moduleName) VNT_MODULE_VERSION_NOTE_WITH(fileVersion, moduleName, "")

using ModuleVersionValues = std::vector<std::pair<std::string, std::string>>;

// Reads the version block of the ELF file at path. False when the file cannot
// be read, is not a 64-bit ELF file of this machine's byte order, or holds no
// version note.
bool ReadModuleVersionNote(const std::string& path, ModuleVersionValues& values);

// The value of a name in a version block, or null.
const std::string* FindModuleVersionValue(const ModuleVersionValues& values, const std::string& name);
