#include "Sharewell/Pipeline/ReadFileLines.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Pipeline/LineMaker.h"
#include "Sharewell/Pipeline/PipelineTestSupport.h"
#include "Sharewell/Pipeline/StringReceiver.h"

namespace {

class PipelineReadFileLines : public ::testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/pipelinelinesXXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    std::string Write(const std::string& name, const std::string& content) const {
        const std::string path = root_ + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    std::string root_;
};

TEST_F(PipelineReadFileLines, SplitsTheFileIntoLines) {
    LineTranscript transcript;
    ReadFileLines(FileLocation(Write("small", "one\r\ntwo\nthree")), transcript);
    EXPECT_EQ(transcript.events,
              (std::vector<std::string>{"B0", "T:one", "E3-5", "T:two", "E8-9", "T:three", "E14-14", "End14"}));
}

TEST_F(PipelineReadFileLines, CRLFAtChunkBoundariesIsOneLineEnd) {
    // Lines of 7 bytes: with any chunk size that is no multiple of 7, some
    // CR LF pairs fall across two chunks.
    std::string content;
    for (int i = 0; i < 50000; ++i) content += "abcde\r\n";
    std::string flattened;
    StringReceiver target(flattened);
    LineFlattener flattener("|", target);
    ReadFileLines(FileLocation(Write("big", content)), flattener);
    ASSERT_EQ(flattened.size(), 50000u * 6);
    EXPECT_EQ(flattened.find("||"), std::string::npos);
}

TEST_F(PipelineReadFileLines, MissingFileRaisesTheFileError) {
    LineTranscript transcript;
    EXPECT_THROW(ReadFileLines(FileLocation(root_ + "/absent"), transcript), FileNotFoundError);
    EXPECT_TRUE(transcript.events.empty());
}

}  // namespace
