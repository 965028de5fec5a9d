#pragma once
// Files of the build (programs, libraries) that a test runs or loads, named by
// their place relative to the build folder. Test targets get such names from
// vnt_build_paths (cmake/Project.cmake) rather than absolute paths, so that
// their objects are the same in every clone of the checkout and the compiler
// cache serves them to a build in another folder.

#include <string>

namespace test_support {

// The build folder: VNT_TEST_BINARY_DIR where CTest sets it, else the nearest
// folder above the running program that holds CMakeCache.txt.
const std::string& BuildFolder();

// The absolute path of a file of the build. The text lives as long as the
// process, so that tables of cases may keep the pointer.
const char* BuildPath(const char* relativePath);

}  // namespace test_support
