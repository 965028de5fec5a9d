/*
 * Gives file tests a private folder and works on it with plain system calls and standard streams,
 * so that expectations do not depend on the code under test. SetUp makes the folder and stores its
 * path in root_, from which Path and Location derive their results, so the helpers work only
 * between SetUp and TearDown.
 */
#pragma once
// A fixture with a fresh temporary folder per test (test_support's
// TemporaryFolder, removed afterwards) and small helpers to lay out files.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

class TestFolder : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.emplace("filestest");
        root_ = folder_->Path();
    }
    void TearDown() override { folder_.reset(); }

    // The system path of a name below the test folder ("" is the folder).
    std::string Path(const std::string& relative = "") const {
        return relative.empty() ? root_ : root_ + "/" + relative;
    }
    // The same as a location, joined the program's way with "\".
    FileLocation Location(const std::string& relative = "") const {
        FileLocation location(root_);
        return relative.empty() ? location : FileLocation::FileLocationJoin(location, relative.c_str());
    }

    // The temporary stream is closed at the end of its statement, before chmod. The mode is set
    // separately because the one given at creation is cut down by the umask.
    void WriteFile(const std::string& relative, const std::string& content, mode_t mode = 0644) const {
        std::ofstream(Path(relative), std::ios::binary) << content;
        ::chmod(Path(relative).c_str(), mode);
    }
    std::string ReadFile(const std::string& relative) const { return test_support::ReadWholeFile(Path(relative)); }
    // Unlike in WriteFile, the umask applies to this mode.
    void MakeDirectory(const std::string& relative, mode_t mode = 0755) const {
        ASSERT_EQ(::mkdir(Path(relative).c_str(), mode), 0) << relative;
    }
    // The target is stored as given and need not exist.
    void MakeLink(const std::string& target, const std::string& relative) const {
        ASSERT_EQ(::symlink(target.c_str(), Path(relative).c_str()), 0) << relative;
    }
    // lstat does not follow links, so a dangling link counts as existing.
    bool Exists(const std::string& relative) const {
        struct stat status {};
        return ::lstat(Path(relative).c_str(), &status) == 0;
    }
    // For a link this is the link's own mode; for a missing name it is 0, from the zeroed status.
    mode_t Mode(const std::string& relative) const {
        struct stat status {};
        ::lstat(Path(relative).c_str(), &status);
        return status.st_mode & 07777;
    }
    // Counts direct entries only, hidden ones included, without "." and "..".
    std::size_t EntryCount(const std::string& relative = "") const {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Path(relative))) {
            ++count;
        }
        return count;
    }

    // Optional so that the folder is made in SetUp and removed in TearDown, not with the fixture
    // object.
    std::optional<test_support::TemporaryFolder> folder_;
    std::string root_;
};
