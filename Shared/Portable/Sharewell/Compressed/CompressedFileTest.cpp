/*
 * Exercises the reader, the writer and the tag functions against each other, against hand-built
 * files and against Python's zlib. The file tests typically write a file with WriteCompressed,
 * alter its bytes where needed, and read it back through ReadPayload or ReadAndVerify. Reading and
 * end checking are kept apart: ReadAll delivers payload only, and VerifyEnd then judges the
 * checksum, so a test can tell at which step a bad file is refused. TrickleReader replaces the
 * file where the size of a single source read matters.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Sharewell/Compressed/ByteRangeReader.h"
#include "Sharewell/Compressed/CompressedFileReader.h"
#include "Sharewell/Compressed/CompressedFileWriter.h"
#include "Sharewell/Files/FileReader.h"
#include "Sharewell/Files/PushBackDataReader.h"
#include "Sharewell/Files/TestFolder.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Pipeline/ChecksumReceiver.h"
#include "Sharewell/Pipeline/StringReceiver.h"

namespace {

using WriteMode = CompressedFileWriter::Mode;
using Kind = CompressedFileFormat::Kind;

std::string BigEndian(std::uint32_t value) {
    char bytes[4];
    CompressedFileFormat::EncodeBigEndian32(value, bytes);
    // The explicit length keeps zero bytes: the value 1 gives 00 00 00 01, which a plain C string
    // would cut to nothing.
    return std::string(bytes, 4);
}

std::string HandMadeStored(const std::string& payload) {
    // The length 8 takes in the NUL that ends the tag; without it the string would stop after 7
    // bytes and the checksum would start one byte early. The payload "123456789" gives 8 + 4 + 9 =
    // 21 bytes.
    return std::string("##SN001\0", 8) + BigEndian(ChecksumReceiver::Compute(payload)) + payload;
}

std::string RandomBytes(std::size_t size, unsigned seed) {
    // The output of mt19937 is fixed by the C++ standard, so one seed gives the same bytes on
    // every run and a failure can be repeated.
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// Text that compresses well, with some variety so that the stream holds
// literals and matches of many lengths.
std::string CompressibleText(std::size_t size) {
    std::string text;
    for (unsigned i = 0; text.size() < size; ++i) {
        // The number repeats after 977 lines and the run of x after 13. Since the two share no
        // factor, a whole line first recurs after 977 times 13 = 12701 lines, which keeps long
        // texts from being one short repeated pattern.
        text += "line " + std::to_string(i % 977) + ": the quick brown fox " + std::string(i % 13, 'x') + "\r\n";
    }
    text.resize(size);
    return text;
}

// Reads the whole payload by ReadSome in chunks of one size.
std::string ReadAll(CompressedFileReader& reader, std::size_t chunkSize) {
    std::string result;
    std::vector<char> chunk(chunkSize);
    // The end check is left to the caller, so a wrong checksum alone does not stop the loop.
    // chunkSize must not be 0: ReadSome would then deliver nothing while HasMore stays true, and
    // the loop would not end.
    while (reader.HasMore()) {
        const std::size_t count = reader.ReadSome(MutableData(chunk.data(), chunk.size()));
        result.append(chunk.data(), count);
    }
    return result;
}

// A source that hands out one byte per ReadSome, so that every boundary of
// the stream falls at the end of a read.
class TrickleReader : public DataReader {
public:
    explicit TrickleReader(ConstData data) : inner_(data) {}
    bool HasMore() override { return inner_.HasMore(); }
    void ReadExactly(MutableData target) override { inner_.ReadExactly(target); }
    std::size_t ReadSome(MutableData target) override {
        return inner_.ReadSome(MutableData(target.begin, std::min<std::size_t>(target.size(), 1)));
    }

private:
    ByteRangeReader inner_;
};

class CompressedFileTest : public TestFolder {
protected:
    // Writes the payload through a writer, in chunks of the given size.
    std::string WriteCompressed(const std::string& name, const std::string& payload,
                                WriteMode mode = WriteMode::Deflated, std::size_t chunkSize = 0) {
        CompressedFileWriter writer(Location(name), mode);
        writer.Begin();
        if (chunkSize == 0) {
            writer.Receive(payload);
        } else {
            // The last piece may be shorter: 300000 bytes in chunks of 65536 go out as four full
            // chunks and one of 37856. An empty payload with a chunk size makes no Receive call,
            // so Begin is followed directly by End.
            for (std::size_t at = 0; at < payload.size(); at += chunkSize) {
                writer.Receive(ConstData(payload.data() + at, std::min(chunkSize, payload.size() - at)));
            }
        }
        writer.End();
        writer.Close();
        return ReadFile(name);
    }

    // Opens a file, reads its payload in one ReadSome loop and verifies it.
    std::string ReadPayload(const std::string& name, std::size_t chunkSize = 4096) {
        FileReadingPath file(Location(name));
        CompressedFileReader reader(file);
        std::string payload = ReadAll(reader, chunkSize);
        reader.VerifyEnd();
        return payload;
    }

    // Reads everything, then verifies the end: whatever is wrong raises.
    void ReadAndVerify(const std::string& name) {
        FileReadingPath file(Location(name));
        CompressedFileReader reader(file);
        ReadAll(reader, 1000);
        reader.VerifyEnd();
    }
};

TEST(CompressedFileFormat, TagsAreRecognisedByTheirFirstSevenBytes) {
    struct Case {
        std::string bytes;
        Kind kind;
    };
    // Strings with a NUL inside need their length given. Made from a bare literal, the twelve-byte
    // case would shrink to the 7 bytes before the NUL and be Unknown for being too short.
    const Case cases[] = {
        {std::string("##SC001\0", 8), Kind::Deflated},
        {std::string("##SN001\0", 8), Kind::Stored},
        {std::string("##SC001\0rest", 12), Kind::Deflated},
        {"##SC001X", Kind::Deflated},                // the eighth byte is not compared
        {std::string("##SC001", 7), Kind::Unknown},  // too short for a tag
        {std::string("##SC002\0", 8), Kind::Unknown},
        {std::string("##sc001\0", 8), Kind::Unknown},
        {"<?xml version", Kind::Unknown},
        {"", Kind::Unknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompressedFileFormat::RecognizeTag(c.bytes), c.kind) << c.bytes;
    }
    // The value has no zero byte, so comparing with a plain literal covers all four bytes. Its
    // first two bytes are above 0x7F, which would expose a sign extension in the decoder.
    EXPECT_EQ(BigEndian(0xFC891918u), "\xFC\x89\x19\x18");
    EXPECT_EQ(CompressedFileFormat::DecodeBigEndian32("\xFC\x89\x19\x18"), 0xFC891918u);
}

// Runs each payload through both modes, pairing write and read chunk sizes that differ, so that
// agreement cannot depend on reads falling where writes ended. The read size 16384 equals the
// reader's internal buffer, and 70000 spans several of them.
TEST_F(CompressedFileTest, RoundTripWritesTheExactHeader) {
    struct Case {
        const char* name;
        std::string payload;
        std::size_t writeChunk;
        std::size_t readChunk;
    };
    const Case cases[] = {
        {"empty", "", 0, 100},
        {"check value", "123456789", 0, 1},
        {"one byte", "x", 0, 7},
        {"random, written bytewise", RandomBytes(5000, 1), 1, 333},
        {"random, large", RandomBytes(300000, 2), 65536, 70000},
        {"compressible, large", CompressibleText(2000000), 4097, 16384},
        {"compressible, read in small chunks", CompressibleText(100000), 0, 5},
    };
    for (WriteMode mode : {WriteMode::Deflated, WriteMode::Stored}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string file = WriteCompressed("f", c.payload, mode, c.writeChunk);
            // substr raises when its start lies beyond the string, so the size is asserted first.
            // An empty stored payload gives exactly 12 bytes, where substr(12) is still valid and
            // empty.
            ASSERT_GE(file.size(), 12u);
            EXPECT_EQ(file.substr(0, 8), std::string(mode == WriteMode::Stored ? "##SN001" : "##SC001", 8));
            EXPECT_EQ(file.substr(8, 4), BigEndian(ChecksumReceiver::Compute(c.payload)));
            if (mode == WriteMode::Stored) {
                EXPECT_EQ(file.substr(12), c.payload);
            }
            EXPECT_EQ(ReadPayload("f", c.readChunk), c.payload);
        }
    }
    // The header of the check value, byte for byte.
    EXPECT_EQ(WriteCompressed("g", "123456789").substr(0, 12), std::string("##SC001\0\xFC\x89\x19\x18", 12));
}

TEST_F(CompressedFileTest, ReadExactlyAndReadSomeAgreeAndReachTheEnd) {
    const std::string payload = CompressibleText(50000);
    for (WriteMode mode : {WriteMode::Deflated, WriteMode::Stored}) {
        WriteCompressed("f", payload, mode);
        FileReadingPath file(Location("f"));
        CompressedFileReader reader(file);
        EXPECT_EQ(reader.GetKind(), mode == WriteMode::Stored ? Kind::Stored : Kind::Deflated);
        EXPECT_EQ(reader.GetStoredChecksum(), ChecksumReceiver::Compute(payload));
        std::string result(payload.size(), '\0');
        // Exactly the payload's size in uneven chunks, mixing both reads.
        std::size_t at = 0;
        // The sizes run 1, 4, 13, 40 and so on, alternating odd and even, so ReadSome and
        // ReadExactly take turns. For 50000 bytes the tenth chunk, 29524, ends at 44281 and the
        // last one is cut to 5719.
        for (std::size_t chunk = 1; at < payload.size(); chunk = chunk * 3 + 1) {
            const std::size_t size = std::min(chunk, payload.size() - at);
            if (chunk % 2 == 0) {
                reader.ReadExactly(MutableData(result.data() + at, size));
            } else {
                // The request lies within the remaining payload, so ReadSome must fill it even
                // across internal buffers; a shorter count would be an error, not the end.
                ASSERT_EQ(reader.ReadSome(MutableData(result.data() + at, size)), size);
            }
            at += size;
        }
        EXPECT_EQ(result, payload);
        EXPECT_EQ(reader.GetBytesRead(), payload.size());
        EXPECT_TRUE(reader.AtEnd());
        EXPECT_TRUE(reader.ChecksumMatches());
        EXPECT_EQ(reader.GetChecksumRegister(), ~reader.GetStoredChecksum());
        char more[10];
        EXPECT_EQ(reader.ReadSome(MutableData(more, sizeof more)), 0u);
        reader.VerifyEnd();
    }
}

TEST_F(CompressedFileTest, HandMadeStoredFileIsRead) {
    WriteFile("stored", HandMadeStored("123456789"));
    FileReadingPath file(Location("stored"));
    CompressedFileReader reader(file);
    EXPECT_EQ(reader.GetKind(), Kind::Stored);
    EXPECT_EQ(reader.GetStoredChecksum(), 0xFC891918u);
    char bytes[9];
    reader.ReadExactly(MutableData(bytes, sizeof bytes));
    EXPECT_EQ(std::string(bytes, sizeof bytes), "123456789");
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.GetComputedChecksum(), 0xFC891918u);
    reader.VerifyEnd();
}

// The deflated payload is one ordinary zlib stream: a second inflater reads
// what the writer wrote, and the reader reads what a second deflater wrote.
TEST_F(CompressedFileTest, DeflatedPayloadIsAZlibStreamForASecondImplementation) {
    if (std::system("python3 -c 'import zlib' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 with zlib is missing";
    const std::string payload = CompressibleText(300000) + RandomBytes(1000, 3);
    WriteCompressed("ours", payload);
    WriteFile("payload", payload);
    const std::string inflate =
        "python3 -c \"import sys, zlib; d = open(sys.argv[1], 'rb').read(); "
        "sys.stdout.buffer.write(zlib.decompress(d[12:]))\" '" +
        Path("ours") + "'";
    std::string inflated;
    FILE* pipe = ::popen(inflate.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[65536];
    for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) inflated.append(buffer, count);
    // The exit status is checked before the text, so an exception in the Python script shows as
    // such and not as a payload mismatch.
    ASSERT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(inflated, payload);

    // Their stream (at the highest level, so not the bytes we would write)
    // behind our header.
    const std::string deflate =
        "python3 -c \"import sys, zlib; open(sys.argv[2], 'wb').write(zlib.compress(open(sys.argv[1], 'rb').read(), "
        "9))\" '" +
        Path("payload") + "' '" + Path("theirs.z") + "'";
    ASSERT_EQ(std::system(deflate.c_str()), 0);
    WriteFile("theirs",
              std::string("##SC001\0", 8) + BigEndian(ChecksumReceiver::Compute(payload)) + ReadFile("theirs.z"));
    // The chunk of 1048576 bytes exceeds the 301000-byte payload, so a single ReadSome call has to
    // empty and refill the 16384-byte inflate buffer many times.
    EXPECT_EQ(ReadPayload("theirs", 1 << 20), payload);
}

TEST_F(CompressedFileTest, TruncatedDeflatedFileRaisesUnexpectedEnd) {
    const std::string whole = WriteCompressed("whole", CompressibleText(100000) + RandomBytes(40000, 4));
    // The cuts hit distinct places: 12 leaves the header with no stream byte, 13 and 14 end within
    // or just after zlib's two-byte stream header, the size minus 4 removes exactly the Adler-32
    // trailer, minus 5 also the last byte before it, and minus 1 leaves the trailer one byte
    // short. In each case inflate runs out of input without reporting the end of the stream.
    const std::size_t cuts[] = {
        12, 13, 14, 100, whole.size() / 2, whole.size() - 5, whole.size() - 4, whole.size() - 1};
    for (std::size_t cut : cuts) {
        SCOPED_TRACE(cut);
        WriteFile("cut", whole.substr(0, cut));
        EXPECT_THROW(ReadAndVerify("cut"), UnexpectedEndOfCompressedFile);
    }
    // A header cut inside the checksum: the tag is known, the file is short.
    WriteFile("cut", whole.substr(0, 10));
    FileReadingPath file(Location("cut"));
    // The 10 bytes hold the tag and two of the four checksum bytes. The constructor reads the
    // header, so the error comes before any payload call.
    EXPECT_THROW(CompressedFileReader reader(file), UnexpectedEndOfCompressedFile);
}

TEST_F(CompressedFileTest, ReadExactlyPastTheEndRaises) {
    // A payload of 6 bytes, asked for 10: a deflated file raises the
    // compressed reader's error, a stored one the file reader's.
    WriteCompressed("deflated", "abcdef");
    WriteCompressed("stored", "abcdef", WriteMode::Stored);
    char bytes[10];
    {
        FileReadingPath file(Location("deflated"));
        CompressedFileReader reader(file);
        EXPECT_THROW(reader.ReadExactly(MutableData(bytes, sizeof bytes)), UnexpectedEndOfCompressedFile);
        // A reader that raised stays unusable.
        EXPECT_FALSE(reader.HasMore());
        EXPECT_THROW(reader.ReadSome(MutableData(bytes, 1)), FormatError);
    }
    {
        FileReadingPath file(Location("stored"));
        CompressedFileReader reader(file);
        EXPECT_THROW(reader.ReadExactly(MutableData(bytes, sizeof bytes)), EndOfFileError);
    }
}

TEST_F(CompressedFileTest, TrailingGarbageIsAFormatError) {
    const std::string payload = CompressibleText(30000);
    const std::string whole = WriteCompressed("whole", payload);
    for (const std::string& garbage : {std::string("x"), std::string(1, '\0'), std::string(20000, 'y')}) {
        WriteFile("garbage", whole + garbage);
        FileReadingPath file(Location("garbage"));
        CompressedFileReader reader(file);
        std::string result(payload.size(), '\0');
        // The read that reaches the end of the stream raises, not a later one.
        try {
            // The payload needs two output buffers, 16384 and 13616 bytes. The second has room to
            // spare, so inflate can run on to the end of the stream, and the check for trailing
            // bytes then raises within this read.
            reader.ReadExactly(MutableData(result.data(), result.size()));
            ADD_FAILURE() << "no error for " << garbage.size() << " bytes of garbage";
        } catch (const UnexpectedEndOfCompressedFile&) {
            ADD_FAILURE() << "trailing garbage taken for a short file";
        } catch (const FormatError&) {}
    }
    // Garbage that the reader has not taken in yet when the stream ends.
    for (const std::string& garbage : {std::string(), std::string("z")}) {
        const std::string data = whole + garbage;
        // With one byte per read the input buffer is empty when the stream ends, so the extra byte
        // is found by asking the source, not by looking at avail_in. With no garbage the same
        // check must find the source at its end.
        TrickleReader source(data);
        CompressedFileReader reader(source);
        if (garbage.empty()) {
            EXPECT_EQ(ReadAll(reader, 5000), payload);
            reader.VerifyEnd();
        } else {
            EXPECT_THROW(ReadAll(reader, 5000), FormatError);
        }
    }
    // A stored payload has no end of its own: the garbage is payload, and the
    // checksum tells.
    WriteFile("stored", HandMadeStored("payload") + "x");
    EXPECT_THROW(ReadAndVerify("stored"), FormatError);
}

TEST_F(CompressedFileTest, BadChecksumAndDamagedStreamAreFormatErrors) {
    const std::string payload = CompressibleText(20000);
    std::string file = WriteCompressed("good", payload);
    ReadAndVerify("good");

    std::string badChecksum = file;
    // Bytes 8 to 11 hold the checksum; flipping the lowest bit of the last one changes the stored
    // value by 1 and leaves the stream whole.
    badChecksum[11] = static_cast<char>(badChecksum[11] ^ 1);
    WriteFile("bad", badChecksum);
    {
        // The payload still reads; only the end check fails.
        FileReadingPath path(Location("bad"));
        CompressedFileReader reader(path);
        EXPECT_EQ(ReadAll(reader, 999), payload);
        EXPECT_TRUE(reader.AtEnd());
        EXPECT_FALSE(reader.ChecksumMatches());
        EXPECT_THROW(reader.VerifyEnd(), FormatError);
    }
    // Damage inside the stream: zlib's own check or its decoder refuses it,
    // or at the latest the end check does.
    for (std::size_t at : {std::size_t{12}, std::size_t{13}, file.size() / 2, file.size() - 2}) {
        std::string damaged = file;
        // Offsets 12 and 13 are zlib's stream header, and the size minus 2 lies in its Adler-32
        // trailer. XOR with 0x55 flips four bits, so the byte is certain to change.
        damaged[at] = static_cast<char>(damaged[at] ^ 0x55);
        WriteFile("damaged", damaged);
        EXPECT_THROW(ReadAndVerify("damaged"), FormatError) << at;
    }
}

TEST_F(CompressedFileTest, LengthLimitPassesAtTheLimitAndRaisesOneByteLater) {
    const std::string payload = RandomBytes(101, 5);
    for (WriteMode mode : {WriteMode::Deflated, WriteMode::Stored}) {
        WriteCompressed("f", payload, mode);
        {
            FileReadingPath file(Location("f"));
            CompressedFileReader reader(file);
            reader.SetLengthLimit(100);
            char bytes[60];
            reader.ReadExactly(MutableData(bytes, 60));
            reader.ReadExactly(MutableData(bytes, 40));
            EXPECT_EQ(reader.GetBytesRead(), 100u);
            try {
                reader.ReadExactly(MutableData(bytes, 1));
                ADD_FAILURE() << "no limit error";
            } catch (const UntrustedByteLimitExceeded& error) {
                EXPECT_STREQ(error.what(), "A compressed file has exceeded the length limit set for its reader.");
            }
        }
        {
            // ReadSome counts into the same total.
            FileReadingPath file(Location("f"));
            CompressedFileReader reader(file);
            reader.SetLengthLimit(100);
            char bytes[200];
            EXPECT_THROW(reader.ReadSome(MutableData(bytes, sizeof bytes)), UntrustedByteLimitExceeded);
        }
        {
            FileReadingPath file(Location("f"));
            CompressedFileReader reader(file);
            reader.SetLengthLimit(101);
            char bytes[200];
            EXPECT_EQ(reader.ReadSome(MutableData(bytes, sizeof bytes)), 101u);
            reader.VerifyEnd();
        }
    }
}

TEST_F(CompressedFileTest, UnknownTagLeavesTheSourceAtItsFirstByte) {
    const std::string plains[] = {"<?xml version=\"1.0\"?><root/>", "short", "", "##SC002\0 not ours"};
    for (const std::string& plain : plains) {
        SCOPED_TRACE(plain);
        WriteFile("plain", plain);
        FileReadingPath file(Location("plain"));
        {
            // Over a push-back reader the bytes go back into it.
            FileReader fileReader(file);
            PushBackDataReader source(fileReader);
            CompressedFileReader reader;
            EXPECT_THROW(reader.Open(source), FileStartingBytesNotRecognized);
            EXPECT_FALSE(reader.HasMore());
            std::string again(plain.size(), '\0');
            // Reads the exact length of the plain data from the push-back reader: the bytes
            // returned to it first, then whatever the file still holds. Together they must form
            // the original, with neither loss nor repetition.
            source.ReadExactly(MutableData(again.data(), again.size()));
            EXPECT_EQ(again, plain);
            EXPECT_FALSE(source.HasMore());
        }
        {
            // Over a file reader its position goes back.
            FileReader fileReader(file);
            CompressedFileReader reader;
            EXPECT_THROW(reader.Open(fileReader), FormatError);
            // The XML text is longer than 12 bytes, so the header read moved the position to 12
            // and back; "short" moved it to 5 and back.
            EXPECT_EQ(fileReader.GetPosition(), 0u);
        }
        EXPECT_THROW(CompressedFileReader reader(file), FileStartingBytesNotRecognized);
    }
}

TEST_F(CompressedFileTest, NestedCompressedFileIsReadThroughItsOuterReader) {
    // A compressed file inside the payload of another, the inner one read
    // through the outer reader as its source (with a push-back reader between
    // them, as the loaders of nested records do).
    const std::string innerPayload = CompressibleText(70000);
    const std::string inner = WriteCompressed("inner", innerPayload);
    WriteCompressed("outer", inner, WriteMode::Deflated, 1000);
    FileReadingPath file(Location("outer"));
    CompressedFileReader outer(file);
    PushBackDataReader pushBack(outer);
    CompressedFileReader reader(pushBack);
    EXPECT_EQ(ReadAll(reader, 3000), innerPayload);
    reader.VerifyEnd();
    // The inner reader accepts the end of its stream only when its source has nothing left, so it
    // has already drawn the outer payload to its end, and the outer checksum can be checked
    // without further reading.
    outer.VerifyEnd();
    EXPECT_EQ(outer.GetBytesRead(), inner.size());
}

TEST(CompressedFileReaderInMemory, ReadsFromAByteRange) {
    const std::string data = HandMadeStored("in memory");
    ByteRangeReader source(data);
    CompressedFileReader reader(source);
    std::string payload;
    char bytes[100];
    payload.append(bytes, reader.ReadSome(MutableData(bytes, sizeof bytes)));
    EXPECT_EQ(payload, "in memory");
    reader.VerifyEnd();

    ByteRangeReader plain(std::string_view("plain text"));
    // Braces are needed: with parentheses the statement would declare a new default-constructed
    // reader named plain, and nothing would raise.
    EXPECT_THROW(CompressedFileReader{plain}, FileStartingBytesNotRecognized);
    EXPECT_THROW(plain.ReadExactly(MutableData(bytes, 11)), EndOfFileError);
}

TEST_F(CompressedFileTest, PayloadIsSentToAReceiverAfterTheEndCheck) {
    const std::string payload = CompressibleText(100000);
    WriteCompressed("f", payload);
    FileReadingPath file(Location("f"));
    CompressedFileReader reader(file);
    std::string target = "old";
    StringReceiver receiver(target);
    SendCompressedPayloadToReceiver(reader, receiver);
    EXPECT_EQ(target, payload);
}

TEST_F(CompressedFileTest, ChunkReaderDeliversThePayloadAndLogsARejectedFile) {
    const std::string payload = CompressibleText(100000);
    const std::string good = WriteCompressed("good", payload);
    std::string bad = good;
    // Only a checksum byte is changed, so the stream inflates correctly and the file is refused at
    // the end check of the last chunk.
    bad[8] = static_cast<char>(bad[8] ^ 1);
    WriteFile("bad", bad);

    CapturedLines record;
    {
        CapturingLogWriter writer(record, {"compressed_test"});
        LogManager::Instance().RegisterWriter(writer);
        char buffer[4096];
        for (const char* name : {"good", "bad"}) {
            FileReadingPath file(Location(name));
            CompressedFileReader reader(MutableData(buffer, sizeof buffer), "compressed_test", file);
            std::string result;
            try {
                while (reader.MoreData()) result += reader.NextChunk().ToString();
                EXPECT_EQ(std::string(name), "good");
                EXPECT_EQ(result, payload);
            } catch (const FormatError&) {
                // 100000 bytes make 24 full chunks of 4096, together 98304, and a rest of 1696.
                // The rest was read into the buffer, but NextChunk raised before returning it.
                EXPECT_EQ(std::string(name), "bad");
                // Every chunk before the last one was delivered.
                EXPECT_EQ(result, payload.substr(0, payload.size() / sizeof buffer * sizeof buffer));
            }
        }
        LogManager::Instance().UnregisterWriter(writer);
    }
    const std::vector<std::string> lines = record.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(Location("bad").str()), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("FormatError"), std::string::npos) << lines[0];
}

TEST_F(CompressedFileTest, WriterOverAnOpenFileWritesFromItsStartAndBeginRestarts) {
    FileWritingPath file(Location("f"));
    file.WriteAt(0, "prefix");
    {
        CompressedFileWriter writer(file, 6);
        writer.Receive("discarded by the restart");
        writer.Begin();
        writer.Receive("kept");
        writer.End();
        writer.End();  // a second End changes nothing
        EXPECT_EQ(writer.GetBytesReceived(), 4u);
        EXPECT_EQ(writer.GetChecksum(), ChecksumReceiver::Compute("kept"));
        // Written bytes plus the prefix make up the whole file, so nothing of the longer discarded
        // text is left behind the new end.
        EXPECT_EQ(writer.GetBytesWritten() + 6, file.GetSize());
    }
    // The reader is opened over a FileReader placed at offset 6 because the path constructor
    // starts at offset 0, where it would find "prefix" instead of a tag.
    FileReader fileReader(file, 6);
    CompressedFileReader reader(fileReader);
    char bytes[4];
    reader.ReadExactly(MutableData(bytes, 4));
    EXPECT_EQ(std::string(bytes, 4), "kept");
    reader.VerifyEnd();
    EXPECT_EQ(ReadFile("f").substr(0, 6), "prefix");
}

TEST_F(CompressedFileTest, WriterDestroyedWithoutEndLeavesAFileNoReaderAccepts) {
    {
        CompressedFileWriter writer(Location("f"));
        writer.Receive(CompressibleText(10000));
    }
    // The file may fail at the header, in the stream or at the end check; EXPECT_THROW also
    // accepts types derived from FormatError, so the test fixes only that it is refused.
    EXPECT_THROW(ReadAndVerify("f"), FormatError);
}

}  // namespace
