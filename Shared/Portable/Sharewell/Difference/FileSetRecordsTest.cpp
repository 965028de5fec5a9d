/*
 * Checks the record headers in three ways: a round trip through a compressed file, the exact
 * length byte in memory, and damaged input read from a plain file. The same header functions serve
 * all of these because they see only the DataReader and DataReceiver interfaces.
 */
#include <gtest/gtest.h>

#include <string>

#include "Sharewell/Compressed/CompressedFileReader.h"
#include "Sharewell/Compressed/CompressedFileWriter.h"
#include "Sharewell/Difference/DifferenceTestSupport.h"
#include "Sharewell/Difference/FileSetRecords.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/TestFolder.h"

class FileSetRecords : public TestFolder {};

TEST_F(FileSetRecords, HeadersRoundTripThroughACompressedFile) {
    {
        CompressedFileWriter writer(Location("set"));
        WriteFileSetRecordHeader(writer, ConstData("plain"), ConstData("Sun, 13 Dec 2026 10:00:00 +0000"), 3, false);
        writer.Receive(ConstData("abc"));
        // Size 0 means no data follows, so the end record comes straight after this header.
        WriteFileSetRecordHeader(writer, ConstData("x"), ConstData("Mon, 14 Dec 2026 10:00:00 +0000"), 0, true);
        WriteFileSetEnd(writer);
        writer.End();
        writer.Close();
    }
    FileReadingPath file(Location("set"));
    CompressedFileReader reader(file);
    FileSetRecordHeader header;
    ASSERT_TRUE(ReadFileSetRecordHeader(reader, header));
    EXPECT_EQ(header.name, "plain");
    EXPECT_EQ(header.size, 3u);
    // Without this the next call would read 'a' as its marker and throw.
    SkipFileSetData(reader, header.size);
    ASSERT_TRUE(ReadFileSetRecordHeader(reader, header));
    // The terminating zero byte counts in the stored length, not in the name.
    EXPECT_EQ(header.name, "x");
    EXPECT_EQ(header.timeText, "Mon, 14 Dec 2026 10:00:00 +0000");
    EXPECT_FALSE(ReadFileSetRecordHeader(reader, header));
    reader.VerifyEnd();
}

TEST_F(FileSetRecords, NameLengthsDifferByTheZeroByte) {
    StringDataReceiver bundle, directory;
    WriteFileSetRecordHeader(bundle, ConstData("x"), ConstData("t"), 0, true);
    WriteFileSetRecordHeader(directory, ConstData("x"), ConstData("t"), 0, false);
    // Index 0 is the "_" marker, index 1 the name length.
    EXPECT_EQ(bundle.text[1], 2);
    EXPECT_EQ(directory.text[1], 1);
    // 255 characters fit one length byte, but the zero byte makes 256.
    EXPECT_THROW(WriteFileSetRecordHeader(directory, ConstData(std::string(255, 'n')), ConstData("t"), 0, true),
                 DataOverflow);
    EXPECT_THROW(WriteFileSetRecordHeader(directory, ConstData("n"), ConstData(""), 0, false), DataOverflow);
}

TEST_F(FileSetRecords, DamagedHeadersAreFormatErrors) {
    // The explicit lengths keep the zero bytes inside the strings. The first input is a complete
    // header but for its marker; the second has a time length of 0.
    for (const std::string& damaged : {std::string("x\x01n\x01t\0\0\0\0", 9), std::string("_\x01n\x00", 4)}) {
        WriteFile("raw", damaged);
        FileReader reader(Location("raw"));
        FileSetRecordHeader header;
        EXPECT_THROW(ReadFileSetRecordHeader(reader, header), FormatError);
    }
    EXPECT_TRUE(IsDifferenceMemberName(ConstData("__dif_file.txt")));
    // Four characters are fewer than the prefix has, so the length alone decides.
    EXPECT_FALSE(IsDifferenceMemberName(ConstData("__di")));
}
