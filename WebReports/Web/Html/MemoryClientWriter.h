#pragma once
// A ClientWriter that keeps what is written (tests, and pages rendered into
// a text), optionally refusing output after a number of bytes.

#include <cstddef>
#include <limits>
#include <string>

#include "Sharewell/Base/DataInterfaces.h"

class MemoryClientWriter : public ClientWriter {
public:
    explicit MemoryClientWriter(std::size_t refuseAfter = std::numeric_limits<std::size_t>::max())
        : refuseAfter_(refuseAfter) {}

    bool Write(const void* data, std::size_t length) override {
        if (output_.size() + length > refuseAfter_) return false;
        output_.append(static_cast<const char*>(data), length);
        return true;
    }
    bool Read(void*, std::size_t, std::size_t& bytesRead) override {
        bytesRead = 0;
        return true;
    }

    const std::string& Output() const { return output_; }
    void Clear() { output_.clear(); }

private:
    std::string output_;
    std::size_t refuseAfter_;
};
