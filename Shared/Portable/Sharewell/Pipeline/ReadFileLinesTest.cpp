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
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

class PipelineReadFileLines : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& content) const {
        return folder_.Write(name, content);
    }

    test_support::TemporaryFolder folder_{"pipelinelines"};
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
    EXPECT_THROW(ReadFileLines(FileLocation(folder_.Path("absent")), transcript), FileNotFoundError);
    EXPECT_TRUE(transcript.events.empty());
}

}  // namespace
