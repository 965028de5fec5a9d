#include "RootServer/DownloadIndex/DownloadIndex.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Sharewell/Files/TestFolder.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"

namespace {

std::string Sha1(const std::string& data) { return ComputeHash(ConstData(data), GetSHA1Digest()).ToHex(); }

class DownloadIndexTest : public TestFolder {
protected:
    void SetModified(const std::string& name, long seconds) {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ::utimensat(AT_FDCWD, Path(name).c_str(), times, 0);
    }
};

}  // namespace

TEST_F(DownloadIndexTest, LookupsRereadsAndTheIndexer) {
    WriteFile("a.bin", "alpha");
    WriteFile("b.bin", "beta");
    const std::string alpha = Sha1("alpha");
    WriteFile("sha1.xml", "<index><f sha1=\"" + alpha + "\">" + Path("a.bin") + "</f><f>" + Path("b.bin") +
                              "</f><f sha1=\"" + Sha1("beta") + "\">" + Path("a.bin") + "</f></index>");
    WriteFile("url.xml", "<index><u url=\"http://x/a\">" + Path("a.bin") + "</u><u url=\"http://x/a\">" +
                             Path("b.bin") + "</u></index>");
    SetModified("sha1.xml", 1000);
    DownloadIndex index(Path("sha1.xml"), Path("url.xml"));
    int triggered = 0;
    index.SetIndexerTrigger([&] {
        ++triggered;
        // The indexer writes a corrected index.
        WriteFile("sha1.xml", "<index><f sha1=\"" + Sha1("beta") + "\">" + Path("b.bin") + "</f></index>");
        SetModified("sha1.xml", 2000);
    });
    EXPECT_EQ(index.FindFileBySha1(alpha), Path("a.bin"));
    EXPECT_EQ(triggered, 0);
    EXPECT_EQ(index.FindFileByUrl("http://x/a"), Path("b.bin"));  // the later entry wins
    EXPECT_EQ(index.FindFileByUrl("http://X/a"), "");
    // A stale entry (the file's digest differs) asks the indexer once.
    EXPECT_EQ(index.FindFileBySha1(Sha1("beta")), Path("b.bin"));
    EXPECT_EQ(triggered, 1);

    // A file replaced with the same modification time is not reread.
    WriteFile("url.xml", "<index><u url=\"http://x/c\">" + Path("a.bin") + "</u></index>");
    SetModified("url.xml", 5000);
    EXPECT_EQ(index.FindFileByUrl("http://x/c"), Path("a.bin"));
    WriteFile("url.xml", "<index><u url=\"http://x/d\">" + Path("a.bin") + "</u></index>");
    SetModified("url.xml", 5000);
    EXPECT_EQ(index.FindFileByUrl("http://x/d"), "");
    // A malformed file empties the index until it changes.
    WriteFile("url.xml", "<index><u url=\"http://x/e\">");
    SetModified("url.xml", 6000);
    EXPECT_EQ(index.FindFileByUrl("http://x/c"), "");

    DownloadIndex none("", "");
    none.SetIndexerTrigger([] {});
    EXPECT_EQ(none.FindFileBySha1(alpha), "");
    EXPECT_EQ(none.FindFileByUrl("http://x/a"), "");
}
