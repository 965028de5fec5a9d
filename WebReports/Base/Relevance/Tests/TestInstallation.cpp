#include "WebReports/Base/Relevance/Tests/TestInstallation.h"

#include <filesystem>
#include <fstream>

TestInstallation::TestInstallation() { std::filesystem::create_directories(InspectorsFolder()); }

std::string TestInstallation::EnginePath() const { return folder_ + "/VNTLib/libVNTEngine.so"; }

std::string TestInstallation::InspectorsFolder() const { return folder_ + "/VNTLib/Inspectors"; }

std::string TestInstallation::InspectorPath(const std::string& name) const { return InspectorsFolder() + "/" + name; }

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
