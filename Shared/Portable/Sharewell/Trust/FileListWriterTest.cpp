/*
 * Checks the writer by a round trip: the text it produces is caught in memory, saved to a
 * temporary folder and loaded again by the file list reader. A few assertions look at the raw
 * text, because a round trip alone would not notice a change of layout that both sides share. The
 * two tests cover a list with most fields set and one with no entries and few header fields.
 */
#include <gtest/gtest.h>

#include <string>

#include "Sharewell/OpenSSL/FileListSignaturePolicy.h"
#include "Sharewell/OpenSSL/TestPKI.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Sharewell/Time/TimeParser.h"
#include "Sharewell/Trust/FileListWriter.h"
#include "Sharewell/Trust/STDFileList.h"

namespace {

// Gathers all received data in one string. It appends and never clears, so each test uses a fresh
// sink.
class TextSink : public DataReceiver {
public:
    void Receive(ConstData data) override { text.append(data.begin, data.size()); }
    std::string text;
};

Instant InstantOf(const char* text) { return Instant::FromZonedTime(ParseZonedTime(text)); }

}  // namespace

TEST(FileListWriter, WritesWhatTheReaderReadsBack) {
    FileListHeader header;
    header.version = 12;
    header.sourceVersions = ManyVersion{12, 3};
    header.fullSiteURL = "http://server/actionsite_12/__fullsite";
    header.fullSiteURLSize = 123456;
    header.siteDiffBaseURL = "http://server/actionsite_12/__diffsite";
    header.siteDiffList = "1101";
    header.hasDate = true;
    header.date = InstantOf("Sun, 13 Dec 2026 10:00:00 +0000");

    FileListEntry first;
    // Holds both kinds of character that need escaping: a "%" and a two-byte UTF-8 letter,
    // expected below as "%25" and "%c3%a9". The space stays as it is.
    first.name = "Patch%One \xC3\xA9.fxf";
    first.type = "FILE";
    first.size = 321;
    first.sha1 = ComputeHash(ConstData("abc"), GetSHA1Digest());
    first.url = "http://server/actionsite_12/Patch%25One.fxf";
    first.hasModified = true;
    first.modified = InstantOf("Sat, 12 Dec 2026 09:30:00 +0100");
    first.modificationVersions = ManyVersion{12, 3};
    // Leaves the hash, URL, time and versions unset, so a part with only the three required fields
    // is read back too.
    FileListEntry second;
    second.name = "server-only.cfg";
    second.type = "NONCLIENTFILE";
    second.size = 7;

    TextSink sink;
    FileListWriter writer(sink);
    writer.Begin(header);
    writer.AddEntry(first);
    writer.AddEntry(second);
    writer.End();
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // these two lines.
    EXPECT_EQ(sink.text.rfind("MIME-Version: 1.0\r\nContent-Type: multipart/x-directory2; boundary = \"", 0), 0u);
    EXPECT_NE(sink.text.find("\r\nDate: Sun, 13 Dec 2026 10:00:00 +0000\r\nVersion: 12\r\n"), std::string::npos);
    EXPECT_NE(sink.text.find("Name: Patch%25One %c3%a9.fxf\r\n"), std::string::npos);

    test_support::TemporaryFolder folder;
    folder.Write("list", sink.text);
    STDFileList list(FileListEntries::AllFiles);
    // The 11 is the version the caller already has; the reader appends it to the diff base URL,
    // hence "__diffsite11" below.
    LoadFileList(folder.Path("list"), 11, list);
    EXPECT_EQ(list.GetVersion(), 12u);
    EXPECT_EQ(list.GetManyVersion(), (ManyVersion{12, 3}));
    EXPECT_EQ(list.GetFullSiteURLSize(), 123456u);
    EXPECT_EQ(list.GetDiffURL(), "http://server/actionsite_12/__diffsite11");
    ASSERT_EQ(list.GetEntryCount(), 2u);
    EXPECT_EQ(list.GetEntry(0).name, first.name);
    EXPECT_TRUE(list.GetEntry(0).sha1.Equals(first.sha1));
    // Compares instants, so the change from +0100 to UTC in the text makes no difference.
    EXPECT_EQ(list.GetEntry(0).time, first.modified);
    EXPECT_EQ(list.GetEntry(1).type, "NONCLIENTFILE");
}

TEST(FileListWriter, ListWithoutEntriesReadsAsEmpty) {
    FileListHeader header;
    header.version = 1;
    header.fullSiteURL = "http://server/vnsites/actionsite_1/__fullsite";
    header.fullSiteURLSize = 99;
    TextSink sink;
    FileListWriter writer(sink);
    writer.Begin(header);
    writer.End();
    // The common start of both field names, so one search shows that neither was written.
    EXPECT_EQ(sink.text.find("SiteDiff"), std::string::npos);

    test_support::TemporaryFolder folder;
    folder.Write("list", sink.text);
    STDFileList list;
    LoadFileList(folder.Path("list"), 0, list);
    EXPECT_EQ(list.GetVersion(), 1u);
    EXPECT_EQ(list.GetFullSiteURL(), header.fullSiteURL);
    EXPECT_EQ(list.GetEntryCount(), 0u);
    // This header has no date, so the listing time comes from the clock reading that Begin puts in
    // its place.
    EXPECT_TRUE(list.HasListingTime());
}
