#include "ReportIngest/Buffer/BadDocuments.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Sharewell/Files/TestFolder.h"
#include "Sharewell/ReportSender/ReportSender.h"

namespace {

class BadDocumentsTest : public TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        MakeDirectory("buffer");
        MakeDirectory("bad");
        const std::string bad = Path("bad");
        settings_.directory = [bad] { return bad; };
        settings_.keep = [this] { return keep_; };
        settings_.maximumBytes = [this] { return maximumBytes_; };
    }

    // A document kept already: its sender ("" for none) and last-write time.
    void Kept(const std::string& name, const std::string& content, const std::string& sender, long time) {
        WriteFile("bad/" + name, content);
        if (!sender.empty()) {
            ASSERT_TRUE(WriteReportSender(Location("bad/" + name), sender));
        }
        const timespec stamps[2] = {{time, 0}, {time, 0}};
        ::utimensat(AT_FDCWD, Path("bad/" + name).c_str(), stamps, 0);
    }
    // A file of the buffer set aside now.
    void SetAside(const std::string& name, const std::string& content, const std::string& sender) {
        WriteFile("buffer/" + name, content);
        if (!sender.empty()) {
            ASSERT_TRUE(WriteReportSender(Location("buffer/" + name), sender));
        }
        KeepBadDocument(Location("buffer/" + name), settings_);
    }
    std::vector<std::string> Present(const std::vector<std::string>& names) const {
        std::vector<std::string> present;
        for (const std::string& name : names)
            if (Exists("bad/" + name)) present.push_back(name);
        return present;
    }

    BadDocumentSettings settings_;
    std::uint32_t keep_ = 50;
    std::uint64_t maximumBytes_ = 0;
};

// Every file counts, whatever its last-write time: four kept files of three
// times and a new one, two kept, leave the newest two; five of one time and
// a new one, three kept, leave the new one and the two of the five last by
// name (before, files of one time counted once, and all six stayed).
TEST_F(BadDocumentsTest, EveryFileCountsTowardsTheNumberKept) {
    const char* names[] = {"k1", "k2", "k3", "k4"};
    const long times[] = {1000, 1000, 2000, 3000};
    for (int i = 0; i < 4; ++i) Kept(names[i], "old", "", times[i]);
    keep_ = 2;
    SetAside("new", "x", "");
    EXPECT_EQ(Present({"k1", "k2", "k3", "k4", "new"}), (std::vector<std::string>{"k4", "new"}));

    for (const char* name : {"k4", "new"}) std::filesystem::remove(Path("bad/") + name);
    for (const char* name : {"s1", "s2", "s3", "s4", "s5"}) Kept(name, "same time", "", 5000);
    keep_ = 3;
    SetAside("next", "x", "");
    EXPECT_EQ(EntryCount("bad"), 3u);
    EXPECT_EQ(Present({"s4", "s5", "next"}), (std::vector<std::string>{"s4", "s5", "next"}));

    settings_.directory = [] { return std::string(); };
    SetAside("other", "x", "");
    EXPECT_FALSE(Exists("bad/other"));
}

// A sender whose files are set aside one after another gives up its own
// oldest ones, in number and in bytes, and the other senders' documents
// stay while they hold no more than it does; the copies name their senders.
TEST_F(BadDocumentsTest, EachSenderKeepsItsShareWhileAnotherFloodsThem) {
    keep_ = 6;
    Kept("other1", "other's", "127.0.7.2", 1000);
    Kept("other2", "other's", "127.0.7.2", 1001);
    Kept("unnamed", "no sender", "", 1002);
    for (int i = 0; i < 20; ++i) SetAside("junk" + std::to_string(i), "junk " + std::to_string(i), "127.0.7.1");
    EXPECT_EQ(EntryCount("bad"), 6u);
    EXPECT_EQ(Present({"other1", "other2", "unnamed", "junk17", "junk18", "junk19"}),
              (std::vector<std::string>{"other1", "other2", "unnamed", "junk17", "junk18", "junk19"}));
    EXPECT_EQ(ReadReportSender(Location("bad/junk19")), "127.0.7.1");

    // In bytes: the large files of the flood go, the small ones of others stay.
    maximumBytes_ = 1000;
    for (int i = 20; i < 30; ++i) SetAside("junk" + std::to_string(i), std::string(300, 'j'), "127.0.7.1");
    EXPECT_TRUE(Exists("bad/other1") && Exists("bad/other2") && Exists("bad/unnamed"));
    std::uint64_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Path("bad"))) bytes += entry.file_size();
    EXPECT_LE(bytes, 1000u);
    EXPECT_EQ(Present({"junk26", "junk27", "junk28", "junk29"}),
              (std::vector<std::string>{"junk27", "junk28", "junk29"}));

    // A sender holding more than the flood gives up its own first.
    keep_ = 4;
    for (const char* name : {"other3", "other4", "other5"}) Kept(name, "other's", "127.0.7.2", 900);
    SetAside("junk30", "small", "127.0.7.1");
    EXPECT_EQ(EntryCount("bad"), 4u);
    EXPECT_TRUE(Exists("bad/junk30"));
    EXPECT_TRUE(Exists("bad/unnamed"));
}

// The bad documents are bounded in bytes as well: the oldest go until the
// rest hold no more than the bound, and a file larger than it alone is not
// kept at all.
TEST_F(BadDocumentsTest, BadDocumentsArePrunedToTheirBoundInBytes) {
    const char* names[] = {"b1", "b2", "b3"};
    for (int i = 0; i < 3; ++i) Kept(names[i], std::string(400, 'o'), "", 1000 + i);
    maximumBytes_ = 1000;
    SetAside("new", std::string(300, 'n'), "");
    EXPECT_EQ(Present({"b1", "b2", "b3", "new"}), (std::vector<std::string>{"b3", "new"}));

    SetAside("huge", std::string(1001, 'h'), "");
    EXPECT_FALSE(Exists("bad/huge"));
    EXPECT_TRUE(Exists("bad/b3"));
    EXPECT_TRUE(Exists("bad/new"));
}

}  // namespace
