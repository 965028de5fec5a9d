/*
 * Writes file lists to a temporary folder, loads them into an STDFileList and checks what arrives.
 * LoadFileList is used for the contents, ReadSignedFileList for lists that must also satisfy a
 * signature policy. Most tests share kList: version 12 with a complete entry, a non-client file
 * and an entry with a damaged time. The fixture makes the certificates, signs lists as operator 7
 * and builds policies that trust the chain kept in masthead_.
 */
#include <gtest/gtest.h>

#include <string>

#include "Sharewell/Compressed/CompressedFileWriter.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/OpenSSL/FileListSignaturePolicy.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/OpenSSL/SignatureVerificationResult.h"
#include "Sharewell/OpenSSL/TestPKI.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Sharewell/Time/TimeParser.h"
#include "Sharewell/Trust/STDFileList.h"

namespace {

// A list as the file-list writer lays it out: header fields, then one part
// per file whose body is a message of entry fields.
const char kList[] =
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/x-directory2; boundary = \"b1 x\"\r\n"
    "Date: Sun, 13 Dec 2026 10:00:00 +0000\r\n"
    "Version: 12\r\n"
    "Source-versions: 12,3\r\n"
    "ActionSiteEpoch: Sun, 01 Mar 2026 00:00:00 +0000\r\n"
    "Unique-ID: 4711\r\n"
    "FullSiteURL: http://server/actionsite_12/__fullsite\r\n"
    "FullSiteURLSize: 123456\r\n"
    "SiteDiffBaseURL: http://server/actionsite_12/__diffsite\r\n"
    "SiteDiffList: 1101\r\n"
    "\r\n"
    "\r\n"
    "--b1 x\r\n"
    "\r\n"
    "Name: Patch%25One %C3%A9.fxf\r\n"
    "Type: FILE\r\n"
    "Size: 321\r\n"
    "SHA1: a9993e364706816aba3e25717850c26c9cd0d89d\r\n"
    "URL: http://server/actionsite_12/Patch%25One.fxf\r\n"
    "HAURLNAME: a9993e364706816aba3e25717850c26c9cd0d89d.sha1\r\n"
    "Modified: Sat, 12 Dec 2026 09:30:00 +0100\r\n"
    "Creation-versions: 3\r\n"
    "Modification-versions: 12,3\r\n"
    "\r\n"
    "\r\n"
    "--b1 x\r\n"
    "\r\n"
    "Name: server-only.cfg\r\n"
    "Type: NONCLIENTFILE\r\n"
    "Size: 7\r\n"
    "Modified: Sat, 12 Dec 2026 09:30:00 +0000\r\n"
    "\r\n"
    "\r\n"
    "--b1 x\r\n"
    "\r\n"
    "Name: plain.txt\r\n"
    "Type: FILE\r\n"
    "Size: 0\r\n"
    "Modified: not a time\r\n"
    "\r\n"
    "\r\n"
    "--b1 x--\r\n";

// Gives an instant, so expected times may be written at another offset than the list uses.
Instant TimeOf(const char* text) { return Instant::FromZonedTime(ParseZonedTime(text)); }

class TrustFileList : public ::testing::Test {
protected:
    void SetUp() override {
        hierarchy_ = TestHierarchy::Make();
        operator7_ = hierarchy_.MakeOperator("7");
        // The chain runs from the site certificate up to the root. Operator 7's own certificate is
        // not in it, yet lists signed by that operator pass PolicyFor(7).
        AutoX509Stack mastheadChain;
        mastheadChain.Push(hierarchy_.site.certificate);
        mastheadChain.Push(hierarchy_.authority.certificate);
        mastheadChain.Push(hierarchy_.root.certificate);
        masthead_.AddSignerChain(mastheadChain);
    }

    std::string SignList(const TestIdentity& signer, const std::string& list = kList) {
        SignOptions options;
        // The signed message carries the site and authority certificates beside the signer's, but
        // not the root, which is in the masthead chain.
        options.extraCertificates = {hierarchy_.site.certificate.Get(), hierarchy_.authority.certificate.Get()};
        return SignTestMessage(list, signer, options);
    }

    FileListSignaturePolicy PolicyFor(std::uint32_t operatorNumber) const {
        FileListSignaturePolicy policy(true, operatorNumber, operatorNumber != 0, false, std::string());
        // Relies on SetUp having filled masthead_.
        policy.TrustSignerChains(masthead_);
        return policy;
    }

    test_support::TemporaryFolder folder_;
    TestHierarchy hierarchy_;
    TestIdentity operator7_;
    SignatureVerificationResult masthead_;
};

TEST_F(TrustFileList, ReadsHeaderAndEntries) {
    folder_.Write("list", kList);
    // AllFiles keeps the NONCLIENTFILE entry, which a list made without this argument drops.
    STDFileList list(FileListEntries::AllFiles);
    // The second argument is the base version, the one a diff would start from.
    LoadFileList(folder_.Path("list"), 11, list);

    EXPECT_EQ(list.GetVersion(), 12u);
    EXPECT_EQ(list.GetManyVersion(), (ManyVersion{12, 3}));
    EXPECT_EQ(list.GetUniqueID(), 4711u);
    EXPECT_EQ(list.GetFullSiteURL(), "http://server/actionsite_12/__fullsite");
    EXPECT_EQ(list.GetFullSiteURLSize(), 123456u);
    EXPECT_TRUE(list.GetHeader().hasActionSiteEpoch);
    EXPECT_EQ(list.GetHeader().actionSiteEpoch, "Sun, 01 Mar 2026 00:00:00 +0000");
    ASSERT_TRUE(list.HasListingTime());
    EXPECT_EQ(list.GetListingTime(), TimeOf("Sun, 13 Dec 2026 10:00:00 +0000"));
    // The address is SiteDiffBaseURL with the base version appended.
    EXPECT_EQ(list.GetDiffURL(), "http://server/actionsite_12/__diffsite11");

    // Fatal on a wrong count, since the lines below read entries by index.
    ASSERT_EQ(list.GetEntryCount(), 3u);
    const STDFileListEntry& first = list.GetEntry(0);
    // %25 becomes a percent sign and %C3%A9 the two UTF-8 bytes of one letter. The full stop also
    // ends the second hex escape in this literal.
    EXPECT_EQ(first.name, "Patch%One \xC3\xA9.fxf");
    EXPECT_EQ(first.type, "FILE");
    EXPECT_EQ(first.size, 321u);
    EXPECT_EQ(first.sha1.ToHex(), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(first.url, "http://server/actionsite_12/Patch%25One.fxf");
    // The local name comes from HAURLNAME, not from the entry's name.
    EXPECT_EQ(first.localName, "a9993e364706816aba3e25717850c26c9cd0d89d.sha1");
    ASSERT_TRUE(first.hasTime);
    // The list says 09:30 at +0100, which is 08:30 UTC.
    EXPECT_EQ(first.time, TimeOf("Sat, 12 Dec 2026 08:30:00 +0000"));
    EXPECT_EQ(first.creationVersions, (ManyVersion{3}));
    EXPECT_EQ(first.modificationVersions, (ManyVersion{12, 3}));
    EXPECT_TRUE(list.GetEntry(1).sha1.IsEmpty());
    EXPECT_FALSE(list.GetEntry(1).IsClientFile());
    // "not a time" cannot be parsed; the entry is kept and only loses its time.
    EXPECT_FALSE(list.GetEntry(2).hasTime);
    // Indexes run from 0 to 2, so 3 is the first one refused.
    EXPECT_THROW(list.GetEntry(3), BadFileListIndex);

    EXPECT_EQ(list.FindEntry("plain.txt"), &list.GetEntry(2));
    // Names are compared with regard to case.
    EXPECT_EQ(list.FindEntry("PLAIN.TXT"), nullptr);
    EXPECT_EQ(list.FindEntry("server-only.cfg"), &list.GetEntry(1));
}

TEST_F(TrustFileList, ClientListsDropNonClientFiles) {
    folder_.Write("list", kList);
    STDFileList list;
    LoadFileList(folder_.Path("list"), 0, list);
    ASSERT_EQ(list.GetEntryCount(), 2u);
    // With the non-client entry dropped, plain.txt moves up from index 2 to 1, so indexes depend
    // on the kind of list.
    EXPECT_EQ(list.GetEntry(1).name, "plain.txt");
    EXPECT_EQ(list.FindEntry("server-only.cfg"), nullptr);
}

TEST_F(TrustFileList, DiffURLFollowsTheDiffList) {
    folder_.Write("list", kList);
    // SiteDiffList "1101" counts down from version 11: its characters stand for 11, 10, 9 and 8,
    // so only 9 has no diff among them. Versions 7 and 0 lie past its end, and 12 and 13 are not
    // older than the list; these get an empty URL.
    const struct {
        std::uint32_t base;
        const char* url;
    } cases[] = {
        {11, "http://server/actionsite_12/__diffsite11"},
        {10, "http://server/actionsite_12/__diffsite10"},
        {9, ""},
        {8, "http://server/actionsite_12/__diffsite8"},
        {7, ""},
        {12, ""},
        {13, ""},
        {0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        STDFileList list;
        LoadFileList(folder_.Path("list"), c.base, list);
        EXPECT_EQ(list.GetDiffURL(), c.url);
    }
}

TEST_F(TrustFileList, ReadsCompressedAndSignedLists) {
    const std::string signedList = SignList(operator7_);
    folder_.Write("signed", signedList);
    {
        CompressedFileWriter writer(FileLocation(folder_.Path("signed.c")));
        SendDataToReceiver(writer, signedList);
        // Closed before the loop below reads the file back.
        writer.Close();
    }
    // Both names must give the same results: the caller does not say whether a file is compressed.
    for (const char* name : {"signed", "signed.c"}) {
        SCOPED_TRACE(name);
        STDFileList list;
        SignedContentVerifier verifier;
        // The verifier tells whether the signature holds; which signer is acceptable is left to
        // the policy, which comes in with ReadSignedFileList below.
        LoadFileList(folder_.Path(name), 0, list, nullptr, &verifier);
        EXPECT_EQ(list.GetEntryCount(), 2u);
        EXPECT_TRUE(verifier.IsVerified());

        STDFileList checked;
        // Base version 11 is kept in the list, as GetBaseVersion shows.
        ReadSignedFileList(folder_.Path(name), 11, checked, PolicyFor(7));
        EXPECT_EQ(checked.GetEntryCount(), 2u);
        EXPECT_EQ(checked.GetBaseVersion(), 11u);
    }
}

TEST_F(TrustFileList, RefusedListsLeaveTheListAlone) {
    folder_.Write("good", SignList(operator7_));
    folder_.Write("plain", kList);
    std::string tampered = SignList(operator7_);
    // The new text is as long as the old one, so only the signed content changes and the layout of
    // the message stays. The search works because the content stands readable in the signed
    // message.
    tampered.replace(tampered.find("Size: 321"), 9, "Size: 999");
    folder_.Write("tampered", tampered);
    const TestHierarchy stranger = TestHierarchy::Make("Stranger");
    // Signed by the site certificate of a separate hierarchy, whose chain is not in masthead_.
    folder_.Write("stranger", SignTestMessage(kList, stranger.site,
                                              SignOptions{nullptr, {stranger.authority.certificate.Get()}, {}, false}));

    STDFileList list;
    // Filled by an unsigned load first, so that the refusals below meet a list that already holds
    // entries.
    LoadFileList(folder_.Path("plain"), 0, list);
    ASSERT_EQ(list.GetEntryCount(), 2u);

    // A list with no signature and one with a broken signature raise the same exception.
    EXPECT_THROW(ReadSignedFileList(folder_.Path("plain"), 0, list, PolicyFor(7)), NoVerifiedSignature);
    EXPECT_THROW(ReadSignedFileList(folder_.Path("tampered"), 0, list, PolicyFor(7)), NoVerifiedSignature);
    // The file is the one signed by operator 7; only the number the policy asks for differs.
    EXPECT_THROW(ReadSignedFileList(folder_.Path("good"), 0, list, PolicyFor(8)), SignerChainNotAuthorized);
    // The signature itself is not what fails here, but the chain behind it.
    EXPECT_THROW(ReadSignedFileList(folder_.Path("stranger"), 0, list, PolicyFor(7)), SignerChainNotTrusted);
    EXPECT_THROW(ReadSignedFileList(folder_.Path("missing"), 0, list, PolicyFor(7)), FileNotFoundError);
    // Nothing of the refused lists reached it.
    EXPECT_EQ(list.GetEntryCount(), 2u);
    EXPECT_EQ(list.GetVersion(), 12u);
}

TEST_F(TrustFileList, OtherDocumentsAreNotFileLists) {
    // A well-formed multipart document with a boundary, so its type alone is the reason for the
    // refusal. The other two have no Content-Type at all.
    folder_.Write("mixed", "Content-Type: multipart/mixed; boundary=x\r\n\r\n--x\r\n\r\nhi\r\n--x--\r\n");
    folder_.Write("text", "just some text\r\n");
    folder_.Write("empty", "");
    for (const char* name : {"mixed", "text", "empty"}) {
        SCOPED_TRACE(name);
        STDFileList list;
        EXPECT_THROW(LoadFileList(folder_.Path(name), 0, list), NotAFileList);
    }
}

TEST_F(TrustFileList, AListWithoutEntriesIsValid) {
    // The closing delimiter follows the header directly, so there is not one part. Date, epoch and
    // diff fields are left out too, and none of them is required.
    folder_.Write("bare",
                  "MIME-Version: 1.0\r\nContent-Type: multipart/x-directory2; boundary = \"z\"\r\n"
                  "Version: 3\r\n\r\n\r\n--z--\r\n");
    STDFileList list;
    LoadFileList(folder_.Path("bare"), 2, list);
    EXPECT_EQ(list.GetVersion(), 3u);
    EXPECT_EQ(list.GetEntryCount(), 0u);
    EXPECT_FALSE(list.HasListingTime());
    EXPECT_FALSE(list.GetHeader().hasActionSiteEpoch);
    // Version 2 is the one just before the list's version 3, but without a SiteDiffList no diff is
    // known for it.
    EXPECT_EQ(list.GetDiffURL(), "");
}

}  // namespace
