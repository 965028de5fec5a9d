#pragma once
// Test helpers of the upload receiver: a client whose body is a string (and
// that can lose its connection part-way), a log that keeps its lines, and the
// parts of a reply.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "RootServer/PlugIn/PlugInLogFunctor.h"
#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"

namespace upload_test {

class StringClient : public ClientWriter {
public:
    explicit StringClient(std::string body, std::size_t breakAfter = std::string::npos)
        : body_(std::move(body)), breakAfter_(std::min(breakAfter, body_.size())) {}

    bool Write(const void* data, std::size_t length) override {
        output_.append(static_cast<const char*>(data), length);
        return true;
    }
    bool Read(void* buffer, std::size_t length, std::size_t& bytesRead) override {
        bytesRead = 0;
        if (position_ >= breakAfter_ && breakAfter_ < body_.size()) {
            return false;  // the connection was lost
        }
        bytesRead = std::min(length, breakAfter_ - position_);
        std::memcpy(buffer, body_.data() + position_, bytesRead);
        position_ += bytesRead;
        return true;
    }

    const std::string& Output() const { return output_; }
    // The reply body: what follows the head.
    std::string ReplyBody() const {
        const std::size_t end = output_.find("\r\n\r\n");
        return end == std::string::npos ? std::string() : output_.substr(end + 4);
    }
    // The value of the upload result header; empty when the reply has none.
    std::string ResultHeader() const {
        const std::string name = "x-vnt-upload-result: ";
        const std::size_t start = output_.find(name);
        if (start == std::string::npos) {
            return std::string();
        }
        const std::size_t end = output_.find("\r\n", start);
        return output_.substr(start + name.size(), end - start - name.size());
    }

private:
    std::string body_;
    std::size_t breakAfter_;
    std::size_t position_ = 0;
    std::string output_;
};

class RecordingLog : public GenericFunctor {
public:
    void Log(std::string_view text) const override { lines.emplace_back(text); }
    mutable std::vector<std::string> lines;
};

inline std::string SHA1Hex(const std::string& data) { return ComputeHash(ConstData(data), GetSHA1Digest()).ToHex(); }

// Bytes that differ from one offset to the next.
inline std::string Pattern(std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        data[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    }
    return data;
}

}  // namespace upload_test
