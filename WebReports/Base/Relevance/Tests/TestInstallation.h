#pragma once
// A temporary installation folder for the host tests: FOLDER/VNTLib and
// FOLDER/VNTLib/Inspectors, filled with links to built libraries and with
// files of the tests' making; removed with everything in it at the end.

#include <string>

#include "Sharewell/TestSupport/TemporaryFolder.h"

class TestInstallation {
public:
    TestInstallation();
    TestInstallation(const TestInstallation&) = delete;
    TestInstallation& operator=(const TestInstallation&) = delete;

    const std::string& Folder() const { return folder_; }
    std::string EnginePath() const;
    std::string InspectorsFolder() const;
    std::string InspectorPath(const std::string& name) const;

    // Links file in as the engine.
    void LinkEngine(const std::string& file) const;
    // Links file in as the inspector library of that name.
    void LinkInspector(const std::string& file, const std::string& name) const;
    void WriteInspectorFile(const std::string& name, const std::string& content) const;
    void MakeInspectorFolder(const std::string& name) const;
    void RemoveInspectorsFolder() const;

private:
    test_support::TemporaryFolder temporary_{"relevance-installation"};
    const std::string folder_ = temporary_.Path();
};
