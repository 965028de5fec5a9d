/*
 * Tests the filter and its makers by round trips, with broken streams, with an output buffer that
 * is too small and against Python's zlib. Deflate and Inflate each push a string through a fresh
 * maker into a DataTranscript and return the bytes it collected, so most tests compare plain
 * strings. Their piece size moves the chunk boundaries without changing the expected result.
 */
#include "Sharewell/Pipeline/ZlibFilter.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "Sharewell/Pipeline/PipelineTestSupport.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

// Text that compresses well followed by bytes that do not.
std::string SampleData(std::size_t size) {
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string data;
    while (data.size() < size / 2) data += "line " + std::to_string(data.size()) + " of the sample\r\n";
    while (data.size() < size) data += static_cast<char>(random());
    // Trims small sizes, where a text line overshoots: for size 10 the first line alone has 22
    // bytes.
    data.resize(size);
    return data;
}

std::string Deflate(const std::string& data, std::size_t pieceSize = 0) {
    DataTranscript out;
    ZlibCompressingDataMaker maker(out);
    SendInPieces(maker, data, pieceSize);
    return out.bytes;
}

std::string Inflate(const std::string& data, std::size_t pieceSize = 0) {
    DataTranscript out;
    ZlibDataMaker maker(ZlibFilter::kInflate, out);
    SendInPieces(maker, data, pieceSize);
    return out.bytes;
}

TEST(PipelineZlibFilter, RoundTripsInAnyChunking) {
    // Size 0 is a real case: it deflates to a complete stream with no content, which must inflate
    // to "", while an input of no bytes at all is an error.
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{1000}, std::size_t{300000}}) {
        const std::string data = SampleData(size);
        for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{999}}) {
            if (piece == 1 && size > 1000) continue;  // byte by byte only for the small ones
            const std::string deflated = Deflate(data, piece);
            EXPECT_EQ(Inflate(deflated, piece), data) << size << " bytes in pieces of " << piece;
        }
    }
}

TEST(PipelineZlibFilter, CompressingMakerWritesACompleteStream) {
    DataTranscript out;
    ZlibCompressingDataMaker maker(out);
    SendDataToReceiver(maker, "abc");
    EXPECT_EQ(out.begins, 1);
    EXPECT_EQ(out.ends, 1);
    // Asserts rather than expects, because the next check indexes the string.
    ASSERT_GE(out.bytes.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(out.bytes[0]), 0x78);  // zlib header, not raw deflate
    EXPECT_EQ(Inflate(out.bytes), "abc");

    // Begin starts a fresh stream.
    out.bytes.clear();
    // The same maker is used again with its filter's end flag set by the first stream; without the
    // reset in Begin, this input would raise ZlibDataError.
    SendDataToReceiver(maker, "def");
    EXPECT_EQ(Inflate(out.bytes), "def");
}

TEST(PipelineZlibFilter, BadStreamsRaiseDataErrors) {
    const std::string good = Deflate(SampleData(5000));
    struct Bad {
        const char* what;
        std::string bytes;
    };
    std::string damaged = good;
    // The exclusive or flips four bits, so the byte changes whatever it was.
    damaged[good.size() / 2] = static_cast<char>(damaged[good.size() / 2] ^ 0x55);
    const Bad cases[] = {
        {"not zlib at all", "this is plain text"},
        {"damaged in the middle", damaged},
        {"cut short", good.substr(0, good.size() - 10)},
        {"header only", good.substr(0, 2)},
        {"trailing garbage", good + "xyz"},
    };
    for (const Bad& bad : cases) {
        // The rows fail at different points: the two shortened streams in Finish, when zlib has
        // nothing more to give, and the trailing bytes in Filter, which finds input after the end
        // flag is set.
        EXPECT_THROW(Inflate(bad.bytes), ZlibDataError) << bad.what;
        EXPECT_THROW(Inflate(bad.bytes, 1), ZlibDataError) << bad.what << ", byte by byte";
    }
    // With no input for Filter to reject, the error has to come from Finish.
    EXPECT_THROW(Inflate(""), ZlibDataError) << "no stream at all";
}

TEST(PipelineZlibFilter, FilterLeavesInputWhenTheOutputIsFull) {
    const std::string data(10000, 'z');
    const std::string deflated = Deflate(data);
    ZlibFilter filter(ZlibFilter::kInflate);
    // Far smaller than the 10,000 bytes to come, so Filter has to stop in the middle of the
    // stream.
    char out[100];
    ConstData input(deflated);
    MutableData output(out, sizeof out);
    filter.Filter(input, output);
    EXPECT_TRUE(output.empty());
    EXPECT_FALSE(filter.AtStreamEnd());
    // The same filter carries on where it stopped: 100 bytes are already in the buffer, so 9,900
    // must follow.
    EXPECT_EQ(FilterToString(filter, input).size(), data.size() - sizeof out);
    EXPECT_TRUE(filter.AtStreamEnd());
}

// A second, independent inflater reads our deflated bytes: Python's zlib in a
// child process, from a file the test writes.
TEST(PipelineZlibFilter, PythonInflatesWhatWeDeflate) {
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    const test_support::TemporaryFolder folder("pipeline-zlib");
    const std::filesystem::path dir = folder.Path();
    const std::string data = SampleData(200000);
    {
        // The enclosing block closes the file, writing out its buffer, before the child process
        // reads it.
        std::ofstream file(dir / "deflated", std::ios::binary);
        const std::string deflated = Deflate(data, 777);
        file.write(deflated.data(), static_cast<std::streamsize>(deflated.size()));
    }
    // The shell gets the script in single quotes, so the Python strings inside it use double
    // quotes.
    const std::string command =
        "python3 -c 'import sys, zlib; "
        "open(sys.argv[2], \"wb\").write(zlib.decompress(open(sys.argv[1], \"rb\").read()))' '" +
        (dir / "deflated").string() + "' '" + (dir / "inflated").string() + "'";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not an exit code; WEXITSTATUS means something only once
    // WIFEXITED holds.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    const std::string inflated = folder.Read("inflated");
    // Comparing inside EXPECT_TRUE makes a failure print two sizes instead of 200,000 bytes of
    // data.
    EXPECT_TRUE(inflated == data) << "python3 inflated " << inflated.size() << " bytes of " << data.size();
}

}  // namespace
