#pragma once
// Test support: a temporary installation root per test, and running a
// program with captured output.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sharewell/TestSupport/TemporaryFolder.h"

// Points VNT_INSTALL_ROOT at a fresh temporary directory for one test and
// removes it afterwards.
class TemporaryInstallationRoot {
public:
    TemporaryInstallationRoot();
    TemporaryInstallationRoot(const TemporaryInstallationRoot&) = delete;
    TemporaryInstallationRoot& operator=(const TemporaryInstallationRoot&) = delete;
    ~TemporaryInstallationRoot();

    const std::string& Path() const { return folder_.Path(); }
    // Points the variable at this root again (after a test switched roots).
    void Use() const;

private:
    test_support::TemporaryFolder folder_{"vntreg-test"};
    std::string saved_;
    bool hadSaved_ = false;
};

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program with arguments and optional standard input; waits for it.
ProgramRun RunProgram(const std::vector<std::string>& arguments, const std::string& input = {});
