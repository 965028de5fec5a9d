#pragma once
// ReportFileSink: a DataReceiver that writes a new file. Begin creates the
// file (a file error when the name exists), Receive writes, End optionally
// flushes the data to the disk and closes the file. A sink destroyed before
// End closes and deletes its unfinished file.

#include <memory>

#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Files/FileWriter.h"

class ReportFileSink : public DataReceiver {
public:
    // syncAtEnd: End waits until the data is on the disk.
    ReportFileSink(FileLocation location, bool syncAtEnd);
    ~ReportFileSink() override;
    ReportFileSink(const ReportFileSink&) = delete;
    ReportFileSink& operator=(const ReportFileSink&) = delete;

    void Begin() override;
    void Receive(ConstData data) override;
    void End() override;

    const FileLocation& GetLocation() const { return location_; }

private:
    FileLocation location_;
    bool syncAtEnd_;
    FileWritingPath file_;
    FileWriter writer_;
    bool ended_ = false;
};

// Flushes a directory's entries (new names, renames) to the disk; errors are
// ignored: the names are in place either way.
void SyncDirectory(const FileLocation& directory) noexcept;
