#pragma once
// Test support of results posting: an in-memory request body, reply parsing,
// bundle making and a fixture with its own installation root (and so its own
// registry and buffer directory).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "RootServer/Results/BufferDirCounter.h"
#include "RootServer/Results/BufferFileNames.h"
#include "RootServer/Results/PostResultsSettings.h"
#include "RootServer/Results/ResultsBuffer.h"
#include "Sharewell/Compressed/CompressedFileWriter.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Settings/Configuration.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace results_test {

// A request body held in memory, handed out in pieces of at most `piece`
// bytes; true with 0 bytes at its end (as the HTTP writer does). Replies are
// collected.
class MemoryClient : public ClientWriter {
public:
    explicit MemoryClient(std::string body, std::size_t piece = 1 << 20) : body_(std::move(body)), piece_(piece) {}
    bool Write(const void* data, std::size_t length) override {
        if (failWrites) return false;
        written.append(static_cast<const char*>(data), length);
        return true;
    }
    bool Read(void* buffer, std::size_t length, std::size_t& bytesRead) override {
        bytesRead = std::min({length, piece_, body_.size() - offset_});
        std::memcpy(buffer, body_.data() + offset_, bytesRead);
        offset_ += bytesRead;
        return true;
    }
    std::size_t Size() const { return body_.size(); }
    void Report(int status, const char* text) override {
        reportedStatus = status;
        reportedText = text;
    }

    std::string written;
    bool failWrites = false;
    int reportedStatus = -1;
    std::string reportedText;

private:
    std::string body_;
    std::size_t piece_;
    std::size_t offset_ = 0;
};

struct Reply {
    std::string statusLine;
    std::map<std::string, std::string> headers;
    std::string body;
};

inline Reply ParseReply(const std::string& written) {
    Reply reply;
    const std::size_t headEnd = written.find("\r\n\r\n");
    if (headEnd == std::string::npos) return reply;
    const std::string head = written.substr(0, headEnd + 2);
    reply.body = written.substr(headEnd + 4);
    std::size_t start = 0;
    std::size_t end = head.find("\r\n");
    reply.statusLine = head.substr(0, end);
    for (start = end + 2; start < head.size(); start = end + 2) {
        end = head.find("\r\n", start);
        const std::string line = head.substr(start, end - start);
        const std::size_t colon = line.find(": ");
        reply.headers[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return reply;
}

// The content of every file in a directory, by name.
inline std::map<std::string, std::string> ReadDirectory(const std::string& directory) {
    std::map<std::string, std::string> files;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(directory, ignored)) {
        std::ifstream file(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] =
            std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return files;
}

// A compressed file of the payload.
inline std::string MakeCompressed(const std::string& payload,
                                  CompressedFileWriter::Mode mode = CompressedFileWriter::Mode::Deflated) {
    TemporaryFile file;
    {
        CompressedFileWriter writer(file.GetLocation(), mode);
        writer.Receive(ConstData(payload));
        writer.End();
        writer.Close();
    }
    return test_support::ReadWholeFile(file.GetLocation().GetSystemPath());
}

// The records in "PRFILE:" form, without compression.
inline std::string MakeRecords(const std::vector<std::string>& records) {
    std::string payload;
    for (const std::string& record : records) payload += MakeBundleRecordHead(record.size()) + record;
    return payload;
}

inline std::string MakeBundle(const std::vector<std::string>& records,
                              CompressedFileWriter::Mode mode = CompressedFileWriter::Mode::Deflated) {
    return MakeCompressed(MakeRecords(records), mode);
}

inline std::string Name(std::uint64_t number) { return FormatFileNumber(number); }

// A fresh installation root (own registry), a buffer directory in it, and the
// settings, counter and buffer objects built on demand after the test has
// written its settings.
class ResultsFixture : public ::testing::Test {
protected:
    ResultsFixture() {
        bufferDirectory = root.Path() + "/buffer";
        SetText("Veroridira Dezovu", "ReportIngest", "BufferDir", bufferDirectory);
    }

    static void SetText(const char* section, const char* subsection, const char* name, const std::string& value) {
        ASSERT_TRUE(WriteConfigurationString(1, section, subsection, name, ConstData(value)));
    }
    static void SetPostResultsText(const char* name, const std::string& value) {
        SetText("Veroridira Dezovu", "PostResults", name, value);
    }
    static void SetPostResultsNumber(const char* name, std::uint32_t value) {
        ASSERT_TRUE(WriteConfigurationNumber(1, "Veroridira Dezovu", "PostResults", name, value));
    }

    // Builds the objects over the settings written so far and initialises
    // the file numbers.
    ResultsBuffer& Start() {
        settings = std::make_unique<PostResultsSettings>();
        counter = std::make_unique<BufferDirCounter>();
        buffer = std::make_unique<ResultsBuffer>(*settings, *counter);
        if (settings->IsConfigured()) buffer->InitializeFileNumber(lock);
        return *buffer;
    }

    // One post through the handler; the reply as written.
    Reply Post(const std::string& body, const char* method = "POST", std::size_t piece = 1 << 20) {
        MemoryClient client(body, piece);
        buffer->HandlePostResults(client, lock, method, static_cast<std::uint32_t>(body.size()),
                                  [this](std::string_view text, std::string_view) { logged.emplace_back(text); });
        return ParseReply(client.written);
    }

    std::map<std::string, std::string> Files() const { return ReadDirectory(bufferDirectory); }

    // Whether the counter's numbers are the buffer directory's as a fresh
    // walk finds them.
    bool CounterMatchesDirectory() const {
        BufferDirCounter walked;
        walked.Recount(FileLocation(bufferDirectory));
        return counter->GetEntryCount() == walked.GetEntryCount() &&
               counter->GetTotalBytes() == walked.GetTotalBytes() &&
               counter->GetPendingCount() == walked.GetPendingCount();
    }

    TemporaryInstallationRoot root;
    std::string bufferDirectory;
    CriticalSection lock;
    std::unique_ptr<PostResultsSettings> settings;
    std::unique_ptr<BufferDirCounter> counter;
    std::unique_ptr<ResultsBuffer> buffer;
    std::vector<std::string> logged;
};

}  // namespace results_test
