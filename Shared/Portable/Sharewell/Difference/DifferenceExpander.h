#pragma once
// Rebuilding the new file from the old one and difference operations.

#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Difference/DifferenceReceiver.h"

class FileReader;

// A DifferenceReceiver that writes the new file into an output receiver:
// Insert passes its bytes on, Skip moves the old-file reader's position on,
// Copy reads from the old file at the position through a 32,768-byte buffer.
// Begin and End begin and end the output. The reader's errors pass through:
// a Copy beyond the old file's end raises its end-of-file error. Neither the
// reader nor the output is owned.
//
// A DifferenceMaker in front of it turns difference data plus the old file
// into the new file.
class DifferenceExpander : public DifferenceReceiver {
public:
    static constexpr std::size_t kCopyBufferSize = 32768;

    DifferenceExpander(FileReader& oldFile, DataReceiver& output) : oldFile_(oldFile), output_(output) {}

    void Begin() override;
    void Insert(ConstData bytes) override;
    void Skip(std::uint32_t count) override;
    void Copy(std::uint32_t count) override;
    void End() override;

private:
    FileReader& oldFile_;
    DataReceiver& output_;
};
