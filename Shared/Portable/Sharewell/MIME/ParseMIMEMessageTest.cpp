/*
 * Checks that a message gives the same receiver events whether it arrives plain or compressed,
 * from memory or from a file, and that damaged compressed input raises FormatError. The reference
 * events come from feeding the text straight to a MessageMaker, without the functions under test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sharewell/Compressed/CompressedFileErrors.h"
#include "Sharewell/Compressed/CompressedFileWriter.h"
#include "Sharewell/Files/TestFolder.h"
#include "Sharewell/MIME/MIMETestSupport.h"
#include "Sharewell/MIME/ParseMIMEMessage.h"

namespace {

const std::string kMessage = "Subject: hello\r\nX-Folded: a\r\n b\r\n\r\nline one\r\nline two\r\n";

std::vector<std::string> Expected() {
    EventLog log;
    MessageRecorder recorder(log);
    MessageMaker maker(recorder);
    SendLines(maker, kMessage, 0);
    return log.events;
}

class MIMEParseMessageTest : public TestFolder {
protected:
    // The message in the compressed format, deflated or stored.
    std::string Compress(CompressedFileWriter::Mode mode) {
        {
            // The writer is destroyed at the end of this scope, before the file is read back.
            CompressedFileWriter writer(Location("compressed"), mode);
            SendDataToReceiver(writer, kMessage);
        }
        return ReadFile("compressed");
    }
};

TEST_F(MIMEParseMessageTest, ReadsPlainAndCompressedDataAlike) {
    for (const std::string& data :
         {kMessage, Compress(CompressedFileWriter::Mode::Deflated), Compress(CompressedFileWriter::Mode::Stored)}) {
        EventLog log;
        MessageRecorder recorder(log);
        ParseMIMEMessageData(data, recorder);
        // The first seven bytes tell the variants apart in a failure: plain data shows "Subject".
        EXPECT_EQ(log.events, Expected()) << data.substr(0, 7);
    }
}

TEST_F(MIMEParseMessageTest, ReadsPlainAndCompressedFilesAlike) {
    WriteFile("deflated", Compress(CompressedFileWriter::Mode::Deflated));
    WriteFile("plain", kMessage);
    for (const char* name : {"deflated", "plain"}) {
        EventLog log;
        MessageRecorder recorder(log);
        ParseMIMEMessageFile(Location(name), recorder);
        EXPECT_EQ(log.events, Expected()) << name;
    }
}

TEST_F(MIMEParseMessageTest, DamagedCompressedDataRaises) {
    std::string damaged = Compress(CompressedFileWriter::Mode::Stored);
    damaged.back() ^= 0x20;  // the checksum no longer matches
    MessageReceiver receiver;
    EXPECT_THROW(ParseMIMEMessageData(damaged, receiver), FormatError);
    std::string cut = Compress(CompressedFileWriter::Mode::Deflated);
    // The start of the file stays intact, so it is still recognized as compressed and the error
    // has to come from reading the payload; unrecognized bytes would be read as plain text.
    cut.resize(cut.size() - 3);
    WriteFile("cut", cut);
    EXPECT_THROW(ParseMIMEMessageFile(Location("cut"), receiver), FormatError);
}

}  // namespace
