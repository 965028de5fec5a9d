#pragma once
// The scratch folder of a fuzz target that writes files: the input stored as
// a file, files the run may read but must not change, and an output folder.
// The output folder lies three folders below the root, so that a name that
// climbs out of it by "../" lands in a folder the check sees.

#include <map>
#include <string>
#include <string_view>

#include "Sharewell/TestSupport/TemporaryFolder.h"

class FuzzOutputFolder {
public:
    explicit FuzzOutputFolder(const std::string& prefix);

    const std::string& InputPath() const { return input_; }
    const std::string& OutputPath() const { return output_; }
    // The path of a name beside the output folder.
    std::string BesidePath(const std::string& relative) const { return base_ + "/" + relative; }

    void WriteInput(std::string_view bytes) const;
    // Writes a file beside the output folder that no run may change.
    void AddReadOnlyFile(const std::string& relative, const std::string& content);

    // Stops the run (a trap) when anything exists below the root but the
    // input, the read-only files (unchanged) and plain files directly in the
    // output folder; then empties the output folder for the next run.
    void CheckAndClear() const;

private:
    test_support::TemporaryFolder root_;
    std::string base_;
    std::string input_;
    std::string output_;
    std::map<std::string, std::string> readOnly_;  // path, content
};
