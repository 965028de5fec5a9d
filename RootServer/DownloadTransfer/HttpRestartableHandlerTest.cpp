#include "RootServer/DownloadTransfer/HttpRestartableHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

#include "RootServer/DownloadTransfer/DownloadErrors.h"
#include "RootServer/DownloadTransfer/UpstreamTestServer.h"
#include "RootServer/HTTPGet/HandlerHttpGet.h"
#include "Sharewell/Files/TestFolder.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"

namespace {

std::string Pattern(std::size_t size, unsigned seed = 7) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131 + seed + i / 4093) % 251);
    return data;
}

std::string Sha1(const std::string& data) { return ComputeHash(ConstData(data), GetSHA1Digest()).ToHex(); }
std::string Sha256(const std::string& data) { return ComputeHash(ConstData(data), GetSHA256Digest()).ToHex(); }

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return text;
}

class RestartableHandlerTest : public TestFolder {
protected:
    // One attempt as the job thread makes it: false when the file was there.
    bool Attempt(const std::string& url) {
        handler_.Setup(items_[0], url, Location(), 1, DownloadThrottle{});
        handler_.SetPendingFile(Location("pending"));
        if (!handler_.PrepareTarget()) return false;
        GetPostConnectionSettings direct;
        try {
            HandlerHttpGet(handler_, direct, TimeInterval::Seconds(20));
        } catch (...) {
            handler_.CloseFiles();
            throw;
        }
        return true;
    }
    void AddItem(const std::string& hash, const std::string& size = "") {
        items_.Add(ConstData("http://unused"), ConstData(size.empty() ? "" : ("size:" + size)), ConstData(hash));
    }
    std::string LastRange() const {
        const std::string request = upstream_.Requests().back();
        const std::size_t at = request.find("Range:");
        return at == std::string::npos ? "" : request.substr(at, request.find("\r\n", at) - at);
    }

    download_test::UpstreamServer upstream_;
    DownloadItemList items_;
    HttpRestartableHandler handler_;
};

}  // namespace

TEST_F(RestartableHandlerTest, CutTransferResumesFromTheLastVerifiedBlock) {
    const std::string file = Pattern(123457);
    upstream_.SetFile("/f", file);
    upstream_.CutAfter("/f", 45678);
    AddItem("sha1:" + Sha1(file), "123457");

    try {
        Attempt(upstream_.URL("/f"));
        FAIL() << "the cut transfer must fail";
    } catch (const Http_err_SHORT_RESPONSE&) {
    } catch (const Http_err_SOCKET_RECEIVE&) {}
    EXPECT_FALSE(handler_.IsComplete());
    EXPECT_EQ(LastRange(), "Range:bytes=0-");
    EXPECT_EQ(ReadFile("1_tmp").size(), 45678u);
    EXPECT_EQ(ReadFile("1_hash").size(), 40u + 4 * 40);  // four complete blocks
    EXPECT_EQ(ReadFile("1_hash").substr(0, 7), "hash1.0");

    ASSERT_TRUE(Attempt(upstream_.URL("/f")));
    EXPECT_EQ(LastRange(), "Range:bytes=40000-");
    EXPECT_TRUE(handler_.IsComplete());
    EXPECT_EQ(ReadFile("1"), file);
    EXPECT_FALSE(Exists("1_tmp"));
    EXPECT_FALSE(Exists("1_hash"));
    // The pending slot holds the total size, little-endian.
    EXPECT_EQ(ReadFile("pending"), std::string("\x41\xE2\x01\x00", 4));
    EXPECT_FALSE(Attempt(upstream_.URL("/f")));  // already in place: nothing fetched
}

// The body is written a megabyte at a time: a transfer cut anywhere, inside
// a piece, on a piece's end or pieces later, keeps every byte it received,
// the records describe exactly the bytes in the file, and the next attempt
// resumes from the last whole block and ends with the right file.
TEST_F(RestartableHandlerTest, CutLargeTransferKeepsEveryByteAndItsRecords) {
    constexpr std::size_t kSize = 3 * 1048576 + 12345;
    const std::string file = Pattern(kSize, 3);
    for (std::size_t cut : {std::size_t{500000}, std::size_t{1048576}, std::size_t{2500001}}) {
        SCOPED_TRACE(cut);
        std::filesystem::remove(Path("1"));
        items_ = DownloadItemList();
        AddItem("sha1:" + Sha1(file), std::to_string(kSize));
        upstream_.SetFile("/f", file);
        upstream_.CutAfter("/f", cut);
        EXPECT_ANY_THROW(Attempt(upstream_.URL("/f")));
        // The reset connection may lose the last bytes the server sent; what
        // arrived is in the file, every byte of it.
        const std::string kept = ReadFile("1_tmp");
        ASSERT_EQ(kept.size(), handler_.GetResumeOffset());
        ASSERT_LE(kept.size(), cut);
        ASSERT_GT(kept.size(), 0u);
        EXPECT_TRUE(kept == file.substr(0, kept.size()));
        const std::size_t blocks = kept.size() / 10000;
        const std::string records = ReadFile("1_hash");
        ASSERT_EQ(records.size(), 40 * (1 + blocks));
        for (std::size_t block = 0; block < blocks; ++block)
            ASSERT_EQ(records.substr(40 * (block + 1), 40), Sha1(kept.substr(block * 10000, 10000))) << block;

        ASSERT_TRUE(Attempt(upstream_.URL("/f")));
        const std::size_t resumed = (kept.size() % 10000 == 0 ? blocks - 1 : blocks) * 10000;
        EXPECT_EQ(LastRange(), "Range:bytes=" + std::to_string(resumed) + "-");
        EXPECT_TRUE(handler_.IsComplete());
        EXPECT_EQ(ReadFile("1"), file);
        EXPECT_FALSE(Exists("1_tmp"));
        EXPECT_FALSE(Exists("1_hash"));
    }
}

// The block records and the whole file's digest, computed on their own
// threads (or, for the last piece, on the caller's) from pieces of any size,
// equal the digests of the same bytes taken in one go; a body that starts at
// a later block carries on from the earlier bytes it is given. A declared
// SHA-1 runs paired with the records, SHA-256 beside them.
TEST(RestartableBodyDigests, RecordsAndFileDigestMatchTheBytes) {
    const std::string body = Pattern(123456, 11);
    enum FileDigest { kNone, kSha1, kSha256, kDropped };
    struct Case {
        std::size_t offset;     // where the body starts in the file
        std::size_t pieceSize;  // bytes per piece handed over
        FileDigest file;
        bool lastOnItsOwn;  // the last piece through AddLast
        bool writer;        // the pieces written on the write lane
    };
    const Case cases[] = {
        {0, 4097, kSha1, true, true},         {0, 9999, kSha1, false, false},      {0, 10000, kNone, true, true},
        {0, 10001, kSha256, true, false},     {0, 1048576, kSha1, true, true},     {20000, 4097, kSha1, true, true},
        {20000, 65536, kSha256, false, true}, {30000, 65536, kNone, false, false}, {20000, 4097, kDropped, true, false},
        {0, 123456, kSha1, true, true},       {0, 123456, kSha1, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + "/" + std::to_string(c.pieceSize) + "/" + std::to_string(c.file) + "/" +
                     std::to_string(c.lastOnItsOwn) + "/" + std::to_string(c.writer));
        // What the write lane wrote, and up to where without a gap.
        std::mutex writtenMutex;
        std::string written(body.size(), '\0');
        std::size_t writtenEnd = c.offset;
        RestartableBodyDigests::PieceWriter writer;
        if (c.writer) {
            writer = [&](const RestartableBodyDigests::Piece& piece) {
                std::lock_guard<std::mutex> lock(writtenMutex);
                EXPECT_EQ(piece.position, writtenEnd);  // in order, one after the other
                std::memcpy(written.data() + piece.position, piece.bytes.get(), piece.length);
                writtenEnd = piece.position + piece.length;
            };
        }
        RestartableBodyDigests digests(10000);
        digests.Begin(c.offset,
                      c.file == kSha256 ? GetSHA256Digest()
                      : c.file == kNone ? nullptr
                                        : GetSHA1Digest(),
                      writer);
        for (std::size_t at = 0; at < c.offset; at += 7000)
            digests.AddEarlierBytes(ConstData(body.data() + at, std::min<std::size_t>(7000, c.offset - at)));
        if (c.file == kDropped) digests.DropFileDigest();
        std::string records;
        const auto takeRecords = [&] {
            records += digests.TakeRecords();
            if (!c.writer) return;
            // A record comes out only once the bytes of its block are written.
            std::lock_guard<std::mutex> lock(writtenMutex);
            EXPECT_LE(c.offset + records.size() / 40 * 10000, writtenEnd);
        };
        for (std::size_t at = c.offset; at < body.size();) {
            auto piece = digests.TakeEmptyPiece();
            piece->length = std::min(c.pieceSize, body.size() - at);
            piece->position = at;
            std::memcpy(piece->bytes.get(), body.data() + at, piece->length);
            at += piece->length;
            if (at == body.size() && c.lastOnItsOwn) {
                digests.AddLast(std::move(piece));
            } else {
                digests.Add(std::move(piece));
            }
            takeRecords();
        }
        digests.Wait();
        takeRecords();
        EXPECT_NO_THROW(digests.RethrowWriteFailure());
        std::string expected;
        for (std::size_t block = c.offset; block + 10000 <= body.size(); block += 10000)
            expected += Sha1(body.substr(block, 10000));
        EXPECT_EQ(records, expected);
        if (c.writer) {
            EXPECT_EQ(writtenEnd, body.size());
            EXPECT_TRUE(written.substr(c.offset) == body.substr(c.offset));
        }
        const HashValue file = digests.TakeFileDigest();
        const bool wanted = c.file == kSha1 || c.file == kSha256;
        ASSERT_EQ(!file.IsEmpty(), wanted);
        if (wanted) {
            EXPECT_EQ(file.ToHex(), c.file == kSha1 ? Sha1(body) : Sha256(body));
        }
    }
}

// Whole pieces of a fresh body of 16 MiB or more go to the file past the
// page cache, a last partial one and smaller bodies through it: bodies of
// exactly one piece, of whole pieces and of pieces and a tail, on either
// side of that size, end up byte for byte in their file.
TEST_F(RestartableHandlerTest, BodiesOfWholePiecesAndATailArriveWhole) {
    for (const std::size_t size : {std::size_t{1048576}, std::size_t{3 * 1048576 + 12345}, std::size_t{16 * 1048576},
                                   std::size_t{17 * 1048576 + 12345}}) {
        SCOPED_TRACE(size);
        std::filesystem::remove(Path("1"));
        const std::string file = Pattern(size, 9);
        items_ = DownloadItemList();
        AddItem("sha1:" + Sha1(file), std::to_string(size));
        upstream_.SetFile("/f", file);
        ASSERT_TRUE(Attempt(upstream_.URL("/f")));
        EXPECT_TRUE(ReadFile("1") == file);
        EXPECT_FALSE(Exists("1_tmp"));
        EXPECT_FALSE(Exists("1_hash"));
    }
}

// A partial file that cannot take the bytes (here it leads to a device that
// is always full) fails the transfer, whether the body's last piece is
// written on the receiving thread or earlier pieces on the write lane: no
// finished file appears, and no record describes bytes that were not
// written.
TEST_F(RestartableHandlerTest, WriteFailureFailsTheTransfer) {
    struct Case {
        std::size_t size;
        bool declared;  // a declared hash, or none to catch what the writing missed
    };
    const Case cases[] = {
        {5000, false},           {5000, true}, {30000, false}, {3 * 1048576 + 5, false}, {17 * 1048576 + 5, false},
        {17 * 1048576 + 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + "/" + std::to_string(c.declared));
        const std::string file = Pattern(c.size, 4);
        items_ = DownloadItemList();
        AddItem(c.declared ? "sha1:" + Sha1(file) : "sha1:null", std::to_string(c.size));
        upstream_.SetFile("/f", file);
        std::filesystem::remove(Path("1_tmp"));
        std::filesystem::remove(Path("1_hash"));
        std::filesystem::create_symlink("/dev/full", Path("1_tmp"));
        EXPECT_ANY_THROW(Attempt(upstream_.URL("/f")));
        EXPECT_FALSE(Exists("1"));
        EXPECT_TRUE(!Exists("1_hash") || ReadFile("1_hash").size() <= 40u);
        std::filesystem::remove(Path("1_tmp"));
    }
}

// A resumed transfer's digest covers the kept bytes and the new ones: with
// either declared algorithm the right file is accepted, and a file that
// changed on the server after the cut (the same size, so the range is
// accepted) fails its hash and is not kept.
TEST_F(RestartableHandlerTest, ResumedTransferIsCheckedOverTheWholeFile) {
    const std::string file = Pattern(2 * 1048576 + 54321, 5);
    std::string changed = file;
    changed[changed.size() - 3] ^= 1;
    struct Case {
        bool sha256;
        bool serverChanged;
    };
    const Case cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sha256) + "/" + std::to_string(c.serverChanged));
        std::filesystem::remove(Path("1"));
        items_ = DownloadItemList();
        AddItem(c.sha256 ? "sha256:" + Sha256(file) : "sha1:" + Sha1(file), std::to_string(file.size()));
        upstream_.SetFile("/f", file);
        upstream_.CutAfter("/f", 1500000);
        EXPECT_ANY_THROW(Attempt(upstream_.URL("/f")));
        ASSERT_GT(handler_.GetResumeOffset(), 10000u);
        upstream_.SetFile("/f", c.serverChanged ? changed : file);
        if (c.serverChanged) {
            EXPECT_THROW(Attempt(upstream_.URL("/f")), HttpRestartableHashMismatch);
            EXPECT_FALSE(Exists("1"));
            EXPECT_FALSE(Exists("1_tmp"));
        } else {
            ASSERT_TRUE(Attempt(upstream_.URL("/f")));
            EXPECT_NE(LastRange(), "Range:bytes=0-");
            EXPECT_EQ(ReadFile("1"), file);
        }
    }
}

TEST_F(RestartableHandlerTest, DamagedPartialFileRestartsFromZero) {
    const std::string file = Pattern(30000);
    upstream_.SetFile("/f", file);
    upstream_.CutAfter("/f", 25000);
    AddItem("sha1:null");
    EXPECT_ANY_THROW(Attempt(upstream_.URL("/f")));
    std::string partial = ReadFile("1_tmp");
    partial[5] ^= 1;
    WriteFile("1_tmp", partial);
    ASSERT_TRUE(Attempt(upstream_.URL("/f")));
    EXPECT_EQ(LastRange(), "Range:bytes=0-");
    EXPECT_EQ(ReadFile("1"), file);
}

TEST_F(RestartableHandlerTest, ServerThatIgnoresTheRangeRestartsTheFile) {
    const std::string file = Pattern(50000);
    upstream_.SetFile("/f", file);
    upstream_.CutAfter("/f", 35000);
    AddItem("sha1:" + Sha1(file));
    EXPECT_ANY_THROW(Attempt(upstream_.URL("/f")));
    upstream_.IgnoreRanges("/f");
    ASSERT_TRUE(Attempt(upstream_.URL("/f")));
    EXPECT_EQ(LastRange(), "Range:bytes=30000-");
    EXPECT_EQ(ReadFile("1"), file);
    EXPECT_FALSE(Exists("1_hash"));  // the records of the refused resume went with it
}

TEST_F(RestartableHandlerTest, HashesAreCheckedBeforeTheFileGetsItsName) {
    const std::string file = Pattern(20001);
    upstream_.SetFile("/f", file);
    struct Case {
        std::string hash;
        bool accepted;
    };
    const Case cases[] = {
        {"sha1:" + Sha1(file), true},
        {"sha1:" + Upper(Sha1(file)), true},
        {"SHA256:" + Sha256(file), true},
        {"sha1:" + Sha1(file + "x"), false},
        {"sha256:" + Sha1(file), false},
        {"md5:" + Sha1(file), false},
        {"sha1:null", true},
        {"", true},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(Path("1"));
        items_ = DownloadItemList();
        AddItem(c.hash);
        if (c.accepted) {
            ASSERT_TRUE(Attempt(upstream_.URL("/f"))) << c.hash;
            EXPECT_EQ(ReadFile("1"), file) << c.hash;
        } else {
            EXPECT_THROW(Attempt(upstream_.URL("/f")), HttpRestartableHashMismatch) << c.hash;
            EXPECT_FALSE(Exists("1")) << c.hash;
            EXPECT_FALSE(Exists("1_tmp")) << c.hash;  // never resumed from a file that failed
        }
    }
}

TEST_F(RestartableHandlerTest, StatusAndSizeAreChecked) {
    upstream_.SetFile("/f", Pattern(1000));
    AddItem("", "999");
    EXPECT_THROW(Attempt(upstream_.URL("/f")), HttpRestartableSizeMismatch);
    items_ = DownloadItemList();
    AddItem("");
    EXPECT_THROW(Attempt(upstream_.URL("/missing")), HttpRestartableBadHttpStatus);
}

TEST_F(RestartableHandlerTest, ContentRangeRules) {
    AddItem("", "20000");
    struct Case {
        const char* head;
        std::uint64_t resumeAt;
        int outcome;  // 0 accepted, 1 bad range, 2 size mismatch
    };
    const Case cases[] = {
        {"content-range: bytes 10000-19999/20000\r\n", 10000, 0},
        {"content-range: bytes\t10000-19999/20000\r\n", 10000, 0},
        {"content-range: bytes 10000-19999/20001\r\n", 10000, 1},
        {"content-range: bytes 0-19999/20000\r\n", 10000, 1},
        {"content-range: bytes 10000-19999/*\r\n", 10000, 1},
        {"content-range: 10000-19999/20000\r\n", 10000, 1},
        {"content-range: bytes 10000-29999/30000\r\n", 10000, 2},
        {"Content-Range: bytes 0-19999/20000\r\ncontent-length: 20000\r\n", 10000, 0},
    };
    for (const Case& c : cases) {
        // Prepare a verified partial file of resumeAt bytes.
        const std::string part = Pattern(c.resumeAt);
        std::string hashes = "hash1.0" + std::string(33, ' ');
        for (std::size_t at = 0; at + 10000 <= part.size(); at += 10000) hashes += Sha1(part.substr(at, 10000));
        WriteFile("1_tmp", part + "tail");
        WriteFile("1_hash", hashes);
        handler_.Setup(items_[0], "http://unused", Location(), 1, DownloadThrottle{});
        ASSERT_TRUE(handler_.PrepareTarget());
        ASSERT_EQ(handler_.GetResumeOffset(), c.resumeAt);
        handler_.SetStatus(206);
        if (std::string(c.head).find("content-length") != std::string::npos) handler_.SetContentLength(20000);
        const std::string head = std::string("http/1.1 206 partial\r\n") + c.head + "\r\n";
        switch (c.outcome) {
            case 0: EXPECT_NO_THROW(handler_.HandleResponseHeaders(head.c_str())) << c.head; break;
            case 1:
                EXPECT_THROW(handler_.HandleResponseHeaders(head.c_str()), HttpRestartableBadRangeSpecifier) << c.head;
                break;
            default: EXPECT_THROW(handler_.HandleResponseHeaders(head.c_str()), HttpRestartableSizeMismatch) << c.head;
        }
    }
}

TEST_F(RestartableHandlerTest, BlockRecordsAndRequestHeaders) {
    for (std::size_t size : {9999u, 10000u}) {
        upstream_.SetFile("/f", Pattern(size));
        upstream_.CutAfter("/f", size - 1 + 1, 0);
        items_ = DownloadItemList();
        AddItem("");
        handler_.Setup(items_[0], upstream_.URL("/f"), Location(), 1, DownloadThrottle{});
        ASSERT_TRUE(handler_.PrepareTarget());
        handler_.BeginBody();
        const std::string data = Pattern(size);
        handler_.ReceiveBody(data.data(), data.size());
        // The records of whole blocks reach the hash file at the latest when
        // the transfer's files close.
        handler_.CloseFiles();
        // A body with no complete block leaves no hash file at all.
        EXPECT_EQ(Exists("1_hash"), size == 10000);
        if (size == 10000) {
            EXPECT_EQ(ReadFile("1_hash").size(), 80u);
        }
        std::filesystem::remove(Path("1_hash"));
        std::filesystem::remove(Path("1_tmp"));
    }
    DownloadThrottle throttle;
    throttle.limitBytesPerSecond = 5000;
    throttle.throttleGroup = "ipaddress";
    throttle.dynamicEnabled = true;
    throttle.dynamicMax = 9;
    throttle.dynamicMin = 1;
    throttle.dynamicPercentage = 50;
    handler_.Setup(items_[0], "http://unused", Location(), 1, throttle);
    std::string request;
    handler_.WriteRequestHeaders(request);
    EXPECT_EQ(request,
              "User-Agent:Vantrel VNTGather 7.0.9.110\r\nRange:bytes=0-\r\n"
              "x-vnt-download-bytespersecond:5000\r\nx-vnt-download-throttlegroup:ipaddress\r\n"
              "x-vnt-dynamic-enabled: 1\r\nx-vnt-dynamic-maxbytespersecond:9\r\n"
              "x-vnt-dynamic-minbytespersecond:1\r\nx-vnt-dynamic-percentage:50\r\n");
}

TEST_F(RestartableHandlerTest, CancelAndKillStopAtTheNextAbortTest) {
    HttpRestartableHandler cancelled;
    cancelled.RequestCancel();
    EXPECT_THROW(cancelled.CheckAbort(), HttpHandlerCANCEL);
    HttpRestartableHandler killed;
    killed.RequestKill();
    EXPECT_THROW(killed.CheckAbort(), HttpHandlerKilled);
    HttpRestartableHandler running;
    EXPECT_NO_THROW(running.CheckAbort());
    EXPECT_EQ(FindHeaderValue("a: 1\r\ncontent-range: \t bytes 1-2/3\r\n", "content-range:").ToString(), "bytes 1-2/3");
    EXPECT_TRUE(FindHeaderValue("xcontent-range: 1\r\n", "content-range:").empty());
}
