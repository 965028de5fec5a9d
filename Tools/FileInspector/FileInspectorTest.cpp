// The file inspector run as a child process on real files.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Sharewell/Compressed/CompressedFileReader.h"
#include "Sharewell/Compressed/CompressedFileWriter.h"
#include "Sharewell/Files/TestFolder.h"
#include "Sharewell/Pipeline/ChecksumReceiver.h"
#include "Sharewell/TestSupport/BuildPath.h"
#include "Sharewell/TestSupport/ProgramRun.h"

namespace {

using Outcome = test_support::ProgramRun;

// A fixed seed gives the same bytes on every run, since the standard defines the sequence of
// mt19937. Such bytes hardly compress, in contrast to the runs of one letter they are combined
// with.
std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// Gives the four bytes as they stand in a file header: 0x12345678 becomes 12 34 56 78. The
// explicit length keeps zero bytes in the string.
std::string BigEndian(std::uint32_t value) {
    char bytes[4];
    CompressedFileFormat::EncodeBigEndian32(value, bytes);
    return std::string(bytes, 4);
}

class FileInspectorTest : public TestFolder {
protected:
    // Runs vntfile with the arguments.
    Outcome Run(const std::vector<std::string>& arguments) {
        std::vector<std::string> all{VNT_FILE_INSPECTOR_PATH};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return test_support::RunProgram(all);
    }

    // The payload of a compressed file as the library reads it, end verified.
    std::string ReadPayload(const std::string& name) {
        // Reads in the test's own process and not through vntfile unpack, so a packed file can be
        // judged without relying on the other command.
        FileReadingPath file(Location(name));
        CompressedFileReader reader(file);
        std::string payload;
        char buffer[4096];
        while (reader.HasMore()) payload.append(buffer, reader.ReadSome(MutableData(buffer, sizeof buffer)));
        reader.VerifyEnd();
        return payload;
    }

    static bool Contains(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
};

// Each case is wrong in its form: no command, an unknown one, an unknown flag or a wrong number of
// operands. The file names need not exist, because a line that got as far as opening them would
// end with 1 and not 2.
TEST_F(FileInspectorTest, BadCommandLinesShowTheUsageAndExitWithTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"explode"},
        {"pack", "only-one"},
        {"pack", "--fast", "a", "b"},
        {"pack", "--stored", "a"},
        {"unpack", "a"},
        {"unpack", "a", "b", "c"},
        {"info"},
        {"mime", "a", "b"},
    };
    for (const auto& arguments : cases) {
        const Outcome outcome = Run(arguments);
        EXPECT_EQ(outcome.status, 2) << (arguments.empty() ? "" : arguments[0]);
        EXPECT_TRUE(Contains(outcome.err, "Usage:\n  vntfile pack [--stored] IN OUT")) << outcome.err;
        EXPECT_EQ(outcome.out, "");
    }
    const Outcome help = Run({"help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(Contains(help.out, "vntfile unpack IN OUT")) << help.out;
}

TEST_F(FileInspectorTest, PackAndUnpackRoundTrip) {
    // 200000 bytes that hardly compress and 300000 that compress very well make the 500000 bytes
    // expected below. That is more than seven buffers of 65536 bytes, so the copy loop has to run
    // several times.
    const std::string payload = RandomBytes(200000, 1) + std::string(300000, 'a');
    WriteFile("in", payload);
    struct Case {
        std::vector<std::string> pack;
        const char* tag;
    };
    const Case cases[] = {
        {{"pack", Path("in"), Path("packed")}, "##SC001"},
        {{"pack", "--stored", Path("in"), Path("packed")}, "##SN001"},
    };
    // Both cases use the same file names, so the second one also covers writing over files that
    // already exist.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const Outcome packed = Run(c.pack);
        ASSERT_EQ(packed.status, 0) << packed.err;
        EXPECT_TRUE(Contains(packed.out, "500000 payload bytes")) << packed.out;
        const std::string file = ReadFile("packed");
        // The header is 8 bytes of tag and 4 of checksum. The tag text has 7 characters, and
        // taking 8 from the literal includes its terminating zero, which is part of the tag in the
        // file.
        EXPECT_EQ(file.substr(0, 12), std::string(c.tag, 8) + BigEndian(ChecksumReceiver::Compute(payload)));
        EXPECT_EQ(ReadPayload("packed"), payload);

        const Outcome unpacked = Run({"unpack", Path("packed"), Path("out")});
        ASSERT_EQ(unpacked.status, 0) << unpacked.err;
        EXPECT_TRUE(Contains(unpacked.out, "500000 bytes, checksum")) << unpacked.out;
        EXPECT_EQ(ReadFile("out"), payload);
    }
    // An empty file packs and unpacks too.
    WriteFile("empty", "");
    // The file "out" still holds 500000 bytes from the loop above, so reading back an empty string
    // also shows that the old content was cut away.
    ASSERT_EQ(Run({"pack", Path("empty"), Path("packed")}).status, 0);
    ASSERT_EQ(Run({"unpack", Path("packed"), Path("out")}).status, 0);
    EXPECT_EQ(ReadFile("out"), "");
}

TEST_F(FileInspectorTest, UnpackRefusesBadFilesWithClearTextsAndLeavesNoOutput) {
    const std::string payload = std::string(100000, 'x') + RandomBytes(5000, 2);
    {
        // The inner block destroys the writer, and with it its hold on the file, before the file
        // is read back.
        CompressedFileWriter writer(Location("good"));
        writer.Receive(payload);
        writer.End();
    }
    const std::string good = ReadFile("good");
    std::string badChecksum = good;
    // Byte 8 is the first checksum byte, right after the 8-byte tag. Flipping a bit there leaves
    // the deflated data intact, so the payload reads to its end and only the comparison fails.
    badChecksum[8] = static_cast<char>(badChecksum[8] ^ 0x80);
    WriteFile("badchecksum", badChecksum);
    // The header survives the cut, so the reader opens the file and the failure comes while the
    // payload is being copied.
    WriteFile("truncated", good.substr(0, good.size() - 10));
    WriteFile("garbage", good + "trailing");
    WriteFile("plain", "Just some text.\n");

    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"badchecksum", "checksum mismatch: stored 0x"},
        {"truncated", "the compressed data ends early (the file is cut short)"},
        {"garbage", "the compressed data is damaged or followed by extra bytes"},
        {"plain", "not a compressed file (it starts with neither \"##SC001\" nor \"##SN001\")"},
        {"missing", "cannot read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Planted anew for each case, so that the check at the end of the loop can tell an output
        // that was never touched from one that was opened and then removed.
        WriteFile("out", "old content");
        const Outcome outcome = Run({"unpack", Path(c.name), Path("out")});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_TRUE(Contains(outcome.err, c.text)) << outcome.err;
        EXPECT_EQ(outcome.out, "");
        // "plain" and "missing" fail while the input is being opened, before the output is, so the
        // old file must still be there. The other three fail during or after the copy, when the
        // old content is already gone, and the output must be removed.
        const bool opened = std::string(c.name) != "plain" && std::string(c.name) != "missing";
        EXPECT_EQ(Exists("out"), !opened) << "a refused payload leaves no output";
    }
    char expected[80];
    // Only the stored checksum was altered, so the computed one is that of the true payload, over
    // 100000 + 5000 = 105000 bytes.
    std::snprintf(expected, sizeof expected, "computed 0x%08X over 105000 payload bytes",
                  ChecksumReceiver::Compute(payload));
    EXPECT_TRUE(Contains(Run({"unpack", Path("badchecksum"), Path("out")}).err, expected));
    // This exception is not one of the payload failures, so its class name shows that the wording
    // was passed on to DescribeFailure.
    EXPECT_TRUE(Contains(Run({"unpack", Path("missing"), Path("out")}).err, "FileNotFoundError"));
}

TEST_F(FileInspectorTest, PackRefusesToOverwriteItsInput) {
    WriteFile("in", "precious");
    const Outcome outcome = Run({"pack", Path("in"), Path("in")});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(Contains(outcome.err, "are the same file")) << outcome.err;
    // The unchanged content is the real proof: a refusal that came after the output was opened
    // would also return 1, but would leave the file empty.
    EXPECT_EQ(ReadFile("in"), "precious");
}

TEST_F(FileInspectorTest, InfoShowsTagChecksumsAndSizes) {
    // A stored payload follows the header unchanged, so the file can be put together by hand
    // without the packer: 8 bytes of tag, 4 of checksum and 9 digits make the 21 bytes expected
    // below. The explicit length 8 keeps the zero byte that ends the tag.
    WriteFile("stored", std::string("##SN001\0", 8) + BigEndian(0xFC891918u) + "123456789");
    Outcome outcome = Run({"info", Path("stored")});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(Contains(outcome.out, "Size:              21 bytes\n")) << outcome.out;
    EXPECT_TRUE(Contains(outcome.out, "Format:            ##SN001 (stored)\n")) << outcome.out;
    EXPECT_TRUE(Contains(outcome.out, "Stored checksum:   0xFC891918\n")) << outcome.out;
    EXPECT_TRUE(Contains(outcome.out, "Computed checksum: 0xFC891918 (matches)\n")) << outcome.out;
    EXPECT_TRUE(Contains(outcome.out, "Payload size:      9 bytes\n")) << outcome.out;

    // The same nine digits under another stored checksum: the computed value must stay 0xFC891918,
    // and only the verdict and the exit code change.
    WriteFile("wrong", std::string("##SN001\0", 8) + BigEndian(0x12345678u) + "123456789");
    outcome = Run({"info", Path("wrong")});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(Contains(outcome.out, "Computed checksum: 0xFC891918 (MISMATCH)\n")) << outcome.out;

    WriteFile("text", std::string(10000, 't'));
    ASSERT_EQ(Run({"pack", Path("text"), Path("deflated")}).status, 0);
    outcome = Run({"info", Path("deflated")});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(Contains(outcome.out, "Format:            ##SC001 (deflated)\n")) << outcome.out;
    EXPECT_TRUE(Contains(outcome.out, "Payload size:      10000 bytes\n")) << outcome.out;
    // Only the label is compared, since the length of the stream is up to the compressor.
    EXPECT_TRUE(Contains(outcome.out, "Deflated stream:   ")) << outcome.out;

    // That a file is not compressed is the answer to the question asked, so the text is expected
    // on out even though the exit code is 1.
    outcome = Run({"info", Path("text")});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(Contains(outcome.out, "Format:            not a compressed file")) << outcome.out;

    const std::string deflated = ReadFile("deflated");
    // Cutting the end makes the reading itself fail, so the report has to give the reason on its
    // payload line instead of calling it a checksum mismatch.
    WriteFile("cut", deflated.substr(0, deflated.size() - 3));
    outcome = Run({"info", Path("cut")});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(Contains(outcome.out, "Payload:           the compressed data ends early")) << outcome.out;
}

// A message with a folded field, a nested multipart, a part without header
// and an enclosed message; offsets count from the start of the message.
const char kMessage[] =
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed;\r\n"
    " boundary=\"outer\"\r\n"
    "X-Note: first\r\n"
    "  second\r\n"
    "\r\n"
    "preamble\r\n"
    "--outer\r\n"
    "Content-Type: text/plain\r\n"
    "\r\n"
    "hello\r\n"
    "--outer\r\n"
    "Content-Type: multipart/alternative; boundary=inner\r\n"
    "\r\n"
    "--inner\r\n"
    "\r\n"
    "no header\r\n"
    "--inner--\r\n"
    "--outer\r\n"
    "Content-Type: message/rfc822\r\n"
    "\r\n"
    "Subject: enclosed\r\n"
    "\r\n"
    "body\r\n"
    "--outer--\r\n"
    "epilogue\r\n";

// The line break before a boundary line belongs to the boundary, not to the part. Part 1 runs from
// byte 116 to 149, hence 33 bytes, and part 2 starts at 149 + 2 + 9 = 160, after that break and
// the line "--outer". The outer body includes preamble and epilogue: 337 - 97 = 240 bytes. The
// nested body ends right after "--inner--", at byte 246, so it has 246 - 215 = 31 bytes. Folded
// fields are shown joined, and a part without a content type is listed as text/plain "by default".
const char kStructure[] =
    "Message, from byte 0\n"
    "  mime-version: 1.0\n"
    "  content-type: multipart/mixed; boundary=\"outer\"\n"
    "  x-note: first second\n"
    "  Content type: multipart/mixed (0x5004), boundary \"outer\"\n"
    "  Part 1, from byte 116\n"
    "    content-type: text/plain\n"
    "    Content type: text/plain (0x0000)\n"
    "    Body: 5 bytes, from byte 144\n"
    "  End of part 1: 33 bytes\n"
    "  Part 2, from byte 160\n"
    "    content-type: multipart/alternative; boundary=inner\n"
    "    Content type: multipart/alternative (0x5005), boundary \"inner\"\n"
    "    Part 1, from byte 224\n"
    "      Content type: text/plain (0x0000), by default\n"
    "      Body: 9 bytes, from byte 226\n"
    "    End of part 1: 11 bytes\n"
    "    Body: 31 bytes, from byte 215, 1 part\n"
    "  End of part 2: 86 bytes\n"
    "  Part 3, from byte 257\n"
    "    content-type: message/rfc822\n"
    "    Content type: message/rfc822 (0x6002)\n"
    "    Enclosed message, from byte 289\n"
    "      subject: enclosed\n"
    "      Content type: text/plain (0x0000), by default\n"
    "      Body: 4 bytes, from byte 310\n"
    "    End of enclosed message: 25 bytes\n"
    "    Body: 25 bytes, from byte 289\n"
    "  End of part 3: 57 bytes\n"
    "  Body: 240 bytes, from byte 97, 3 parts\n"
    "End of message: 337 bytes\n";

TEST_F(FileInspectorTest, MimeShowsTheStructureOfPlainAndCompressedMessages) {
    // One less than the array's size leaves out the terminating zero, which gives the 337 bytes of
    // the expected report.
    const std::string message(kMessage, sizeof kMessage - 1);
    WriteFile("message", message);
    Outcome outcome = Run({"mime", Path("message")});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "Plain file, 337 bytes\n" + std::string(kStructure));

    {
        CompressedFileWriter writer(Location("compressed"));
        writer.Receive(message);
        writer.End();
    }
    outcome = Run({"mime", Path("compressed")});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The structure text is the same as for the plain file, because offsets count bytes of the
    // payload and not of the compressed file.
    EXPECT_EQ(outcome.out, "Compressed file, ##SC001; the structure of its payload:\n" + std::string(kStructure));

    // A payload that fails its checksum: the structure is shown, the exit
    // code and the complaint tell.
    std::string bad = ReadFile("compressed");
    // Byte 11 is the last of the four checksum bytes. The payload is unharmed, so the structure is
    // printed to its end before the mismatch can be noticed.
    bad[11] = static_cast<char>(bad[11] ^ 1);
    WriteFile("bad", bad);
    outcome = Run({"mime", Path("bad")});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(Contains(outcome.out, "End of message: 337 bytes\n")) << outcome.out;
    EXPECT_TRUE(Contains(outcome.err, "the payload does not match its checksum")) << outcome.err;

    const std::string good = ReadFile("compressed");
    // Here the deflated stream itself is incomplete, so the complaint is about the early end and
    // not about the checksum.
    WriteFile("cut", good.substr(0, good.size() - 6));
    outcome = Run({"mime", Path("cut")});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(Contains(outcome.err, "the compressed data ends early")) << outcome.err;

    outcome = Run({"mime", Path("missing")});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(Contains(outcome.err, "FileNotFoundError")) << outcome.err;
}

TEST_F(FileInspectorTest, MimeShowsAFieldValueOnOneLine) {
    // Control bytes in a value are escaped, so one field stays one line.
    WriteFile("message", "Subject: a\tb\x01\r\n\r\nbody");
    const Outcome outcome = Run({"mime", Path("message")});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The tab and the byte 1 each appear as \x and two hex digits, so one byte takes four
    // characters in the report.
    EXPECT_TRUE(Contains(outcome.out, "  subject: a\\x09b\\x01\n")) << outcome.out;
    // Offsets still count the bytes of the file and not the escaped text: 13 for the field, 2 for
    // its line end and 2 for the empty line put the body at 17.
    EXPECT_TRUE(Contains(outcome.out, "  Body: 4 bytes, from byte 17\n")) << outcome.out;
}

}  // namespace
