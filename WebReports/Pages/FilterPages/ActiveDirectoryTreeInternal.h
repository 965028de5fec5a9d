#pragma once
// The parts of ActiveDirectoryTree that only its own file and its tests use;
// not for other production code.

#include "WebReports/Pages/FilterPages/ActiveDirectoryTree.h"

// The split positions of a distinguished name: 0, every comma that is
// neither escaped by a backslash nor inside double quotes, and the length;
// when the last component is "DC=COM" (any case) the length is left out, so
// that the component stays part of the texts that reach the end.
std::vector<std::size_t> SplitDistinguishedName(std::string_view name);
