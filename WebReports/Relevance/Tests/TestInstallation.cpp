/*
 * Builds a temporary folder laid out like an installation, with a place for the engine library and
 * a folder for inspectors. The constructor creates it, the other methods link, write or remove
 * things below it, and the destructor deletes the tree.
 */
#include "WebReports/Relevance/Tests/TestInstallation.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

TestInstallation::TestInstallation() {
    const char* temporary = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the pattern would start at the root folder.
    std::string pattern =
        std::string(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") + "/relevance-installation-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable buffer that ends in a
    // null character.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    folder_ = name.data();
    std::filesystem::create_directories(InspectorsFolder());
}

TestInstallation::~TestInstallation() {
    // The error_code overload reports a failed removal here instead of throwing out of the
    // destructor. Symbolic links are removed without touching their targets.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::string TestInstallation::EnginePath() const { return folder_ + "/VNTLib/libVNTEngine.so"; }

std::string TestInstallation::InspectorsFolder() const { return folder_ + "/VNTLib/Inspectors"; }

std::string TestInstallation::InspectorPath(const std::string& name) const { return InspectorsFolder() + "/" + name; }

// Throws if the engine path already exists, so it works once per installation.
void TestInstallation::LinkEngine(const std::string& file) const {
    std::filesystem::create_symlink(file, EnginePath());
}

void TestInstallation::LinkInspector(const std::string& file, const std::string& name) const {
    std::filesystem::create_symlink(file, InspectorPath(name));
}

void TestInstallation::WriteInspectorFile(const std::string& name, const std::string& content) const {
    std::ofstream(InspectorPath(name), std::ios::binary) << content;
}

void TestInstallation::MakeInspectorFolder(const std::string& name) const {
    std::filesystem::create_directory(InspectorPath(name));
}

void TestInstallation::RemoveInspectorsFolder() const { std::filesystem::remove_all(InspectorsFolder()); }
