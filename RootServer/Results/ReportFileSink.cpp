#include "RootServer/Results/ReportFileSink.h"

#include <fcntl.h>
#include <unistd.h>

#include "Sharewell/Files/FileOperations.h"

ReportFileSink::ReportFileSink(FileLocation location, bool syncAtEnd)
    : location_(std::move(location)), syncAtEnd_(syncAtEnd) {}

ReportFileSink::~ReportFileSink() {
    if (!file_.IsOpen() || ended_) return;
    try {
        file_.Close();
    } catch (...) {}
    try {
        DeleteExistingFile(location_);
    } catch (...) {}
}

void ReportFileSink::Begin() {
    file_.CreateNew(location_);
    writer_.Attach(file_, 0);
    ended_ = false;
}

void ReportFileSink::Receive(ConstData data) { writer_.Write(data); }

void ReportFileSink::End() {
    if (syncAtEnd_) file_.Flush();
    file_.Close();
    ended_ = true;
}

void SyncDirectory(const FileLocation& directory) noexcept {
    const int handle = ::open(directory.GetSystemPath().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) return;
    ::fsync(handle);
    ::close(handle);
}
