#pragma once
// The parts of ActiveDirectoryTree that only its own file and its tests use;
// not for other production code.

#include "WebReports/Pages/FilterPages/ActiveDirectoryTree.h"

// The components of a distinguished name, split at every comma that is
// neither escaped by a backslash nor inside double quotes: where each
// begins and ends in the name (an empty component, of a leading or a
// doubled comma, as well). A last component "DC=COM" (any case) is no
// component of its own: it stays with the texts that reach the end.
struct NameComponent {
    std::size_t begin = 0;
    std::size_t end = 0;
};
std::vector<NameComponent> SplitDistinguishedName(std::string_view name);

// What a container's component shows: its value after the attribute's
// "=", unescaped (a backslash's character, a backslash's two hexadecimal
// digits as their byte, a quoted value without its quotes).
std::string ComponentLabel(std::string_view component);
