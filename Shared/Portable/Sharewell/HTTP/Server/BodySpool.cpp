#include "Sharewell/HTTP/Server/BodySpool.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/HTTP/Server/HTTPServerErrors.h"

BodySpool::BodySpool(std::string folder, std::uint64_t maxBodySize, std::uint64_t totalLimit)
    : folder_(folder.empty() ? SystemTemporaryDirectory().GetSystemPath() : std::move(folder)),
      maxBodySize_(maxBodySize),
      totalLimit_(totalLimit) {}

bool BodySpool::Takes(std::uint64_t contentLength) const {
    return maxBodySize_ > 0 && totalLimit_ > 0 && contentLength <= maxBodySize_;
}

DescriptorHandle BodySpool::CreateFile() const {
    DescriptorHandle file(::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (file.IsOpen()) return file;
    // File systems without nameless files: a unique name, removed at once.
    std::string pattern = folder_ + "/vantrel-body-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    file = DescriptorHandle(::mkostemp(name.data(), O_CLOEXEC));
    if (!file.IsOpen()) {
        throw BodySpoolError("cannot create a file in the body spool " + folder_ + ": " + std::strerror(errno));
    }
    ::unlink(name.data());
    return file;
}

bool BodySpool::Reserve(std::uint64_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (held_ + bytes > totalLimit_) return false;
    held_ += bytes;
    return true;
}

void BodySpool::GiveBack(std::uint64_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ -= std::min(held_, bytes);
}

std::uint64_t BodySpool::GetBytesHeld() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_;
}
