/*
 * DifferenceOf sends two strings through files and the engine into a DifferenceWriter and returns
 * the encoded bytes; ExpandDifference sends such bytes through a DifferenceMaker into a
 * DifferenceExpander and returns the rebuilt file. A test can chain the two and compare the result
 * with the new bytes it started from. Both collect their output in a StringDataReceiver, and both
 * use fixed file names inside the caller's folder, so calls that share a folder share those paths.
 */
#pragma once
// Test helpers: running the engine on byte strings through real files, and
// recording the operations a receiver is told.

#include <cstdint>
#include <string>
#include <vector>

#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Difference/DifferenceExpander.h"
#include "Sharewell/Difference/DifferenceMaker.h"
#include "Sharewell/Difference/DifferenceReceiver.h"
#include "Sharewell/Difference/DifferenceWriter.h"
#include "Sharewell/Difference/MakeDifference.h"
#include "Sharewell/Files/FileReader.h"
#include "Sharewell/Files/WholeFiles.h"

// One recorded operation; Insert keeps its bytes.
struct RecordedOperation {
    char kind = 0;  // 'I', 'S', 'C'
    // For an Insert this equals bytes.size(); 64 bits hold any range size.
    std::uint64_t count = 0;
    std::string bytes;
    bool operator==(const RecordedOperation&) const = default;
};

// Begin does not clear the list, so an object used for two runs holds the operations of both.
class RecordingDifferenceReceiver : public DifferenceReceiver {
public:
    void Begin() override { ++begins; }
    // The range is valid only during the call, so the bytes are copied into a string.
    void Insert(ConstData bytes) override { operations.push_back({'I', bytes.size(), bytes.ToString()}); }
    void Skip(std::uint32_t count) override { operations.push_back({'S', count, {}}); }
    void Copy(std::uint32_t count) override { operations.push_back({'C', count, {}}); }
    void End() override { ++ends; }

    // Sums the counts of one kind. For Insert 5, Skip 7, Copy 40, the totals of 'I' and 'C' add up
    // to 45, the length of the new file.
    std::uint64_t Total(char kind) const {
        std::uint64_t total = 0;
        for (const RecordedOperation& operation : operations) {
            if (operation.kind == kind) total += operation.count;
        }
        return total;
    }

    std::vector<RecordedOperation> operations;
    int begins = 0;
    int ends = 0;
};

// Joins the pieces it receives into one string; like the recorder, it keeps earlier text when
// Begin is called again.
class StringDataReceiver : public DataReceiver {
public:
    void Begin() override { ++begins; }
    void Receive(ConstData data) override { text.append(data.begin, data.size()); }
    void End() override { ++ends; }
    std::string text;
    int begins = 0;
    int ends = 0;
};

// The difference data of new against old, both written to files in folder.
inline std::string DifferenceOf(const std::string& folder, const std::string& newBytes, const std::string& oldBytes,
                                RecordingDifferenceReceiver* operations = nullptr) {
    const FileLocation newPath(folder + "/new"), oldPath(folder + "/old");
    WriteBytesToFile(newBytes, newPath);
    WriteBytesToFile(oldBytes, oldPath);
    FileReader newFile(newPath), oldFile(oldPath);
    StringDataReceiver data;
    DifferenceWriter writer(data);
    if (operations == nullptr) {
        MakeDifference(newFile, oldFile, writer);
    } else {
        // Record the engine's own operations, then write them.
        MakeDifference(newFile, oldFile, *operations);
        writer.Begin();
        // The whole list is replayed, so a recorder that already held operations would add them to
        // the data; pass an empty one.
        for (const RecordedOperation& operation : operations->operations) {
            if (operation.kind == 'I') writer.Insert(operation.bytes);
            // The count arrived as 32 bits, so the cast back loses nothing.
            if (operation.kind == 'S') writer.Skip(static_cast<std::uint32_t>(operation.count));
            if (operation.kind == 'C') writer.Copy(static_cast<std::uint32_t>(operation.count));
        }
        writer.End();
    }
    return data.text;
}

// The new file that difference data rebuilds from an old file.
inline std::string ExpandDifference(const std::string& folder, const std::string& difference,
                                    const std::string& oldBytes) {
    // A name of its own keeps this file apart from the "old" that DifferenceOf writes.
    const FileLocation oldPath(folder + "/expand-old");
    WriteBytesToFile(oldBytes, oldPath);
    FileReader oldFile(oldPath);
    StringDataReceiver output;
    DifferenceExpander expander(oldFile, output);
    DifferenceMaker decoder(expander);
    SendDataToReceiver(decoder, difference);
    return output.text;
}
