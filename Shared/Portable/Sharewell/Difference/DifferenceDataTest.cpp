#include <gtest/gtest.h>

#include <string>

#include "Sharewell/Difference/ApplyDifferenceRecord.h"
#include "Sharewell/Difference/DifferenceTestSupport.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/TestFolder.h"
#include "Sharewell/Pipeline/ChecksumReceiver.h"

namespace {

std::string Bytes(std::initializer_list<int> values) {
    std::string text;
    for (int value : values) text += static_cast<char>(value);
    return text;
}

// Writes operations through a DifferenceWriter and returns the bytes.
template <typename Operations>
std::string Written(Operations operations) {
    StringDataReceiver output;
    DifferenceWriter writer(output);
    writer.Begin();
    operations(writer);
    writer.End();
    EXPECT_EQ(output.begins, 1);
    EXPECT_EQ(output.ends, 1);
    return output.text;
}

std::vector<RecordedOperation> Decoded(const std::string& data, std::size_t chunk = 0) {
    RecordingDifferenceReceiver operations;
    DifferenceMaker decoder(operations);
    decoder.Begin();
    if (chunk == 0) {
        decoder.Receive(data);
    } else {
        for (std::size_t at = 0; at < data.size(); at += chunk) {
            decoder.Receive(ConstData(data.data() + at, std::min(chunk, data.size() - at)));
        }
    }
    decoder.End();
    return operations.operations;
}

}  // namespace

TEST(DifferenceWriter, EncodesWithTheFewestLengthBytes) {
    EXPECT_EQ(Written([](DifferenceWriter& w) { w.Copy(300); }), Bytes({0x42, 0x2C, 0x01}));
    EXPECT_EQ(Written([](DifferenceWriter& w) {
                  w.Skip(70000);
                  w.Copy(1);
              }),
              Bytes({0x23, 0x70, 0x11, 0x01, 0x41, 0x01}));
    EXPECT_EQ(Written([](DifferenceWriter& w) { w.Insert(ConstData("abc")); }), Bytes({0x11, 0x03}) + "abc");
    EXPECT_EQ(Written([](DifferenceWriter& w) { w.Copy(0xFFFFFF); }), Bytes({0x43, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Written([](DifferenceWriter& w) { w.Copy(0x1000000); }), Bytes({0x44, 0, 0, 0, 1}));
}

TEST(DifferenceWriter, MergesCarriesAndDrops) {
    // Copy 5 then Copy 7 is one Copy of 12.
    EXPECT_EQ(Written([](DifferenceWriter& w) {
                  w.Copy(5);
                  w.Copy(7);
              }),
              Bytes({0x41, 12}));
    // A Skip is carried over Inserts to just before the next Copy.
    EXPECT_EQ(Written([](DifferenceWriter& w) {
                  w.Skip(2);
                  w.Skip(3);
                  w.Insert(ConstData("xy"));
                  w.Copy(4);
              }),
              Bytes({0x11, 2}) + "xy" + Bytes({0x21, 5, 0x41, 4}));
    // A trailing Skip disappears; zero counts and empty ranges write nothing.
    EXPECT_EQ(Written([](DifferenceWriter& w) {
                  w.Copy(0);
                  w.Insert(ConstData());
                  w.Skip(0);
                  w.Copy(9);
                  w.Skip(4);
              }),
              Bytes({0x41, 9}));
    EXPECT_EQ(Written([](DifferenceWriter&) {}), "");
}

TEST(DifferenceWriter, SplitsCopiesLongerThanTheApplierTakes) {
    const std::string data = Written([](DifferenceWriter& w) {
        w.Copy(0xFFFFFFFFu);
        w.Copy(0xFFFFFFFFu);
    });
    // 8589934590 bytes in pieces of at most 0x7FFFFFFF.
    const auto operations = Decoded(data);
    std::uint64_t total = 0;
    for (const auto& operation : operations) {
        EXPECT_EQ(operation.kind, 'C');
        EXPECT_LE(operation.count, 0x7FFFFFFFu);
        total += operation.count;
    }
    EXPECT_EQ(total, 2ull * 0xFFFFFFFFull);
}

TEST(DifferenceMaker, DecodesWhateverTheChunking) {
    const std::string data =
        Bytes({0x11, 0x05}) + "hello" + Bytes({0x22, 0x00, 0x01, 0x41, 0x20, 0x12, 0x03, 0x00}) + "abc";
    const std::vector<RecordedOperation> expected = {{'I', 5, "hello"}, {'S', 256, ""}, {'C', 32, ""}, {'I', 3, "abc"}};
    EXPECT_EQ(Decoded(data), expected);
    // One byte per call gives the same operations (inserted bytes in runs).
    const auto single = Decoded(data, 1);
    std::string inserted;
    std::vector<RecordedOperation> others;
    for (const auto& operation : single) {
        if (operation.kind == 'I') {
            inserted += operation.bytes;
        } else {
            others.push_back(operation);
        }
    }
    EXPECT_EQ(inserted, "helloabc");
    EXPECT_EQ(others, (std::vector<RecordedOperation>{{'S', 256, ""}, {'C', 32, ""}}));
    // The empty stream is valid.
    EXPECT_TRUE(Decoded("").empty());
    // A length of 0xFFFFFFFF is taken by the decoder.
    EXPECT_EQ(Decoded(Bytes({0x24, 0xFF, 0xFF, 0xFF, 0xFF})),
              (std::vector<RecordedOperation>{{'S', 0xFFFFFFFFull, ""}}));
}

TEST(DifferenceMaker, RefusesIllFormedData) {
    struct Case {
        const char* name;
        std::string data;
    };
    const Case cases[] = {
        {"no length bytes", Bytes({0x10})},
        {"five length bytes", Bytes({0x15, 1, 1, 1, 1, 1})},
        {"unknown code once its length is complete", Bytes({0x31, 0x01})},
        {"stream ends inside the inserted bytes", Bytes({0x11, 0x05}) + "ab"},
        {"stream ends inside the length", Bytes({0x42, 0x01})},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(Decoded(c.data), IllFormedDifferenceData) << c.name;
    }
}

class DifferenceFiles : public TestFolder {};

TEST_F(DifferenceFiles, ExpanderRebuildsAndReportsReadsPastTheOldFile) {
    // ABCDEFGH with copy 3, skip 2, literal XY, copy 3 gives ABCXYFGH.
    const std::string data = Bytes({0x41, 3, 0x21, 2, 0x11, 2}) + "XY" + Bytes({0x41, 3});
    EXPECT_EQ(ExpandDifference(Path(), data, "ABCDEFGH"), "ABCXYFGH");
    // A Skip beyond the end surfaces at the next Copy.
    EXPECT_THROW(ExpandDifference(Path(), Bytes({0x21, 9, 0x41, 1}), "ABCDEFGH"), EndOfFileError);
    EXPECT_EQ(ExpandDifference(Path(), Bytes({0x21, 9}), "ABCDEFGH"), "");
}

TEST_F(DifferenceFiles, OnePassApplierConsumesExactlyItsRecord) {
    WriteFile("old", "ABCDEFGH");
    const std::string record = Bytes({0x41, 3, 0x21, 2, 0x11, 2}) + "XY" + Bytes({0x41, 3});
    WriteFile("stream", record + "NEXT");
    FileReader old(Location("old"));
    FileReader stream(Location("stream"));
    StringDataReceiver output;
    ChecksumReceiver digest;
    ApplyDifferenceRecord(output, stream, record.size(), old, digest);
    EXPECT_EQ(output.text, "ABCXYFGH");
    EXPECT_EQ(digest.GetChecksum(), ChecksumReceiver::Compute(ConstData("ABCXYFGH")));
    EXPECT_EQ(stream.GetPosition(), record.size());
}

TEST_F(DifferenceFiles, OnePassApplierRefusesMalformedRecords) {
    WriteFile("old", "ABCDEFGH");
    struct Case {
        const char* name;
        std::string record;
        std::uint64_t size;
    };
    const Case cases[] = {
        {"no length bytes", Bytes({0x10}), 1},
        {"five length bytes", Bytes({0x15, 1, 1, 1, 1, 1}), 6},
        {"unknown code", Bytes({0x81, 1}), 2},
        {"length of 0xFFFFFFFF", Bytes({0x14, 0xFF, 0xFF, 0xFF, 0xFF}), 5},
        {"length of 0x80000000", Bytes({0x24, 0, 0, 0, 0x80}), 5},
        {"insert past the record's size", Bytes({0x11, 5}) + "abcde", 4},
        {"length bytes past the record's size", Bytes({0x42, 1, 1}), 2},
    };
    for (const Case& c : cases) {
        WriteFile("stream", c.record + "tail");
        FileReader old(Location("old"));
        FileReader stream(Location("stream"));
        StringDataReceiver output;
        ChecksumReceiver digest;
        EXPECT_THROW(ApplyDifferenceRecord(output, stream, c.size, old, digest), FormatError) << c.name;
    }
    // The largest allowed length passes the check and fails on the old file.
    WriteFile("stream", Bytes({0x44, 0xFF, 0xFF, 0xFF, 0x7F}));
    FileReader old(Location("old"));
    FileReader stream(Location("stream"));
    StringDataReceiver output;
    ChecksumReceiver digest;
    EXPECT_THROW(ApplyDifferenceRecord(output, stream, 5, old, digest), EndOfFileError);
}
