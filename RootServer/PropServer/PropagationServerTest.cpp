// Propagations through a root server on loopback, signed with the openssl
// command line: versions made and served, and every refusal with its reply.

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <map>
#include <string>

#include "RootServer/FileSets/ApplyFileSets.h"
#include "RootServer/FileSets/SiteFilesTestSupport.h"
#include "RootServer/PropServer/PropagationTestSupport.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/OpenSSL/CRLStore.h"
#include "Sharewell/TestSupport/BuildPath.h"
#include "Sharewell/TestSupport/ScriptedHTTPPeer.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/Trust/STDFileList.h"
#include "Tools/SiteConfigGen/SiteConfigGenInternal.h"

using namespace propagation_test;

namespace {

using Identity = CommandLinePKI::Identity;

// Builds repeatable text of exactly size bytes: with fill 'a' the lines are a0, a7919, a15838 and
// so on, the last one cut off. The edit overwrites as many bytes as it has, starting at size / 2,
// so the length stays the same as long as the edit fits in the second half. For 60000 bytes,
// "EDITED" replaces the six bytes at offset 30000.
std::string SiteFile(char fill, std::size_t size, const std::string& edit = "") {
    std::string text;
    for (std::size_t line = 0; text.size() < size; ++line) text += fill + std::to_string(line * 7919) + "\r\n";
    text.resize(size);
    if (!edit.empty()) text.replace(size / 2, edit.size(), edit);
    return text;
}

// What the administration tool does with a CreateDiff reply: it adds the
// version's files to the listing and signs it.
std::string SignedListing(PropagationBench& bench, const std::string& reply, const SiteFiles& files,
                          const Identity& signer) {
    const std::string prefix = "Directory Listing Created\n";
    EXPECT_EQ(reply.rfind(prefix, 0), 0u) << reply;
    // LoadFileList takes a file, so the listing behind the prefix goes through a temporary one
    // that is removed again after loading.
    WriteText(bench.Config() + "/reply.listing", reply.substr(prefix.size()));
    STDFileList served;
    LoadFileList(FileLocation(bench.Config() + "/reply.listing"), 0, served);
    std::filesystem::remove(bench.Config() + "/reply.listing");
    TestListingOptions options;
    options.timed = true;
    // The default time of a FilePart, because Propagate sends its parts without setting one; the
    // times in the signed listing then agree with those of the files sent.
    options.time = FilePart{}.time;
    // The version comes from the server's reply, so version 2 gives a prefix ending in
    // "actionsite_2/". The name part is fixed, also when an operator site or a custom site is
    // propagated.
    options.urlPrefix = kGatherLocation + std::string("actionsite_") + std::to_string(served.GetVersion()) + "/";
    const std::string text = MakeTestListing(served.GetHeader(), files, options);
    return bench.PKI().Sign(text, signer, {&bench.PKI().Authority()});
}

// What a run leaves for the tests to look at. The replies are kept whole, with their first line,
// so committed reads "New version committed", a line end and the number.
struct Propagation {
    std::uint32_t token = 0;
    std::string listing;  // the CreateDiff reply
    std::string committed;
};

// The four steps of one propagation of the files.
Propagation Propagate(PropagationBench& bench, const SiteFiles& files, const Identity& signer,
                      const MessageOptions& options = {}) {
    // The checks in here do not stop the run: after a failed step the remaining messages are still
    // sent, and the caller sees the outcome in committed.
    Propagation run;
    // No lock is held yet, so the first message carries token 0; the later ones carry the token
    // taken from this reply.
    const std::string lock = bench.Send(MessageText("GetTokenAndLock", 0, {}, options), signer);
    EXPECT_EQ(lock.rfind("Lock granted, compression enabled\n", 0), 0u) << lock;
    run.token = TokenOf(lock);
    std::vector<FilePart> parts;
    for (const auto& [name, content] : files) parts.push_back({name, content});
    EXPECT_EQ(bench.Send(MessageText("TransferSitePackage", run.token, parts, options), signer),
              "Site Package Received\n");
    run.listing = bench.Send(MessageText("CreateDiff", run.token, {}, options), signer);
    // The listing is signed by the site's identity even when signer is an operator; signer signs
    // just the messages that carry it.
    const std::string signedListing = SignedListing(bench, run.listing, files, bench.PKI().Site());
    // The signed listing travels twice, plain and compressed, and both files are expected in the
    // version's folder afterwards.
    run.committed = bench.Send(
        MessageText("CommitToPatchelServer", run.token,
                    {{"__sdirlist", signedListing}, {"__sdirlistc", Compressed(bench.Config(), signedListing)}},
                    options),
        signer);
    return run;
}

STDFileList ListingOf(const std::string& directory) {
    STDFileList list;
    ReadSiteFileList(FileLocation(directory + "/__sdirlist"), list);
    return list;
}

// Every listed file of the directory has the listed digest.
void ExpectFilesMatchListing(const std::string& directory, const STDFileList& list) {
    // Goes by the listing alone: a file that is in the directory but not listed goes unnoticed,
    // and an empty listing passes without a check. Callers for whom that matters check the entry
    // count first.
    for (const STDFileListEntry& entry : list.GetEntries()) {
        const std::string content = ReadText(directory + "/" + entry.name);
        EXPECT_TRUE(entry.sha1.Equals(ComputeHash(ConstData(content), GetSHA1Digest()))) << entry.name;
    }
}

// The names and contents of the files of a directory tree.
std::map<std::string, std::string> Snapshot(const std::string& directory) {
    // Keyed by full path and sorted by the map, so two snapshots compare equal whatever order the
    // directory is walked in. Empty folders leave no trace in it.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
        if (entry.is_regular_file()) files[entry.path().string()] = ReadText(entry.path().string());
    }
    return files;
}

// The two versions cover the cases a diff has to tell apart: a.fxf changes by six bytes in the
// middle, b.fxf stays the same and c.fxf is new.
const SiteFiles kVersion1 = {{"a.fxf", SiteFile('a', 60000)}, {"b.fxf", "bee"}};
const SiteFiles kVersion2 = {{"a.fxf", SiteFile('a', 60000, "EDITED")}, {"b.fxf", "bee"}, {"c.fxf", "a new task"}};

}  // namespace

TEST(Propagation, VersionsWithFullAndDiffSitesWhoseDigestsMatch) {
    PropagationBench bench;
    const Identity& admin = bench.PKI().Site();

    const Propagation first = Propagate(bench, kVersion1, admin);
    EXPECT_EQ(first.committed, "New version committed\n1");
    const std::string version1 = bench.Archive("actionsite", 1);
    for (const char* name : {"a.fxf", "b.fxf", "__fullsite", "__sdirlist", "__sdirlistc"}) {
        EXPECT_TRUE(std::filesystem::exists(version1 + "/" + name)) << name;
    }
    // There is no earlier version to compare with, so version 1 has no diff files, and its listing
    // has no SiteDiff header either.
    EXPECT_FALSE(std::filesystem::exists(version1 + "/__alldiffs"));
    // A finished commit must leave neither the lock nor the working folder, or the next
    // propagation of the site would meet them.
    EXPECT_FALSE(std::filesystem::exists(bench.Site("actionsite") + "/lockfile"));
    EXPECT_FALSE(std::filesystem::exists(bench.Site("actionsite") + "/tempNewVersion"));
    EXPECT_NE(first.listing.find("\r\nVersion: 1\r\n"), std::string::npos);
    EXPECT_NE(first.listing.find("\r\nFullSiteURL: http://server:52311/vnsites/actionsite_1/__fullsite\r\n"),
              std::string::npos);
    // The size was announced in the CreateDiff reply, before the commit, and is compared with the
    // file found after it. The commit therefore has to publish the very full site that CreateDiff
    // measured.
    EXPECT_NE(first.listing.find("\r\nFullSiteURLSize: " +
                                 std::to_string(std::filesystem::file_size(version1 + "/__fullsite")) + "\r\n"),
              std::string::npos);
    EXPECT_EQ(first.listing.find("SiteDiff"), std::string::npos);

    // The commit script ran with the version's details.
    const std::string environment = bench.WaitForFile(bench.Config() + "/actionsite-1.env");
    // The whole text is compared, so a missing variable, an extra one or a changed value fails
    // here.
    EXPECT_EQ(environment, "VNPROPSERVER_ARCHIVE_DIR=" + bench.Site("actionsite") + "/archiveDir\n" +
                               "VNPROPSERVER_MAXARCHIVESITES=6\n" + "VNPROPSERVER_NEWVERSION_DIR=" + version1 + "\n" +
                               "VNPROPSERVER_NEWVERSION_NUMBER=1\n" + "VNPROPSERVER_SITE_TAG=actionsite\n" +
                               "VNPROPSERVER_SITE_URL=" + kGatherURL + "\n");

    const Propagation second = Propagate(bench, kVersion2, admin);
    EXPECT_EQ(second.committed, "New version committed\n2");
    // A client joins the base URL and a number from the list: "__diffsite" and 1 give __diffsite1,
    // the file that leads from version 1 to version 2 and is opened below.
    EXPECT_NE(second.listing.find("\r\nSiteDiffBaseURL: http://server:52311/vnsites/actionsite_2/__diffsite\r\n"
                                  "SiteDiffList: 1\r\n"),
              std::string::npos)
        << second.listing;
    const std::string version2 = bench.Archive("actionsite", 2);
    const STDFileList listing2 = ListingOf(version2);
    // Stops the test on a wrong count, since the digest check below would pass on an empty
    // listing.
    ASSERT_EQ(listing2.GetEntryCount(), 3u);
    ExpectFilesMatchListing(version2, listing2);

    // The full site and the diff site from version 1 both rebuild version 2.
    const std::string unpacked = bench.Config() + "/unpacked";
    const std::string applied = bench.Config() + "/applied";
    std::filesystem::create_directories(unpacked);
    std::filesystem::create_directories(applied);
    UnpackFileSet(FileLocation(version2 + "/__fullsite"), FileLocation(unpacked));
    ExpectFilesMatchListing(unpacked, listing2);
    // The changed file is there as a patch under the "__dif_" prefix, the new file under its own
    // name, and the unchanged b.fxf is left out.
    const SiteFiles diffSite = FileSetMembers(FileLocation(version2 + "/__diffsite1"));
    EXPECT_TRUE(diffSite.count("__dif_a.fxf") && diffSite.count("c.fxf") && !diffSite.count("b.fxf"));
    // Less than 100 bytes for a file of 60000 shows that the patch holds the six-byte edit and not
    // a copy of the file.
    EXPECT_LT(diffSite.at("__dif_a.fxf").size(), 100u);
    // Version 1's folder is the base: b.fxf is not in the diff site and has to come from there,
    // and the patch for a.fxf needs the old text.
    ApplyDiffSite(FileLocation(version2 + "/__diffsite1"), FileLocation(version1), FileLocation(applied), listing2);
    ExpectFilesMatchListing(applied, listing2);
    // The collection of diffs is itself a file set, with each diff site as a member.
    EXPECT_EQ(FileSetMembers(FileLocation(version2 + "/__alldiffs")).count("__diffsite1"), 1u);
}

TEST(Propagation, RefusalsAnswerTheirTextsAndLeaveTheServedVersionAlone) {
    PropagationBench bench;
    CommandLinePKI& pki = bench.PKI();
    const Identity& admin = pki.Site();
    ASSERT_EQ(Propagate(bench, kVersion1, admin).committed, "New version committed\n1");
    // The commit script is waited for before the snapshot, because the comparison at the end of
    // the test covers whatever changes in archiveDir from here on.
    bench.WaitForFile(bench.Config() + "/actionsite-1.env");
    const auto served = Snapshot(bench.Site("actionsite") + "/archiveDir");

    const auto refused = [](const std::string& text) { return "AbortTransaction\n" + text; };
    const std::string lockText = MessageText("GetTokenAndLock", 0, {});

    // A message changed after signing.
    std::string tampered = pki.Sign(lockText, admin, {&pki.Authority()});
    // The 32 characters are the header name, the colon, the space and one digit. The replacement
    // is just as long, so the message keeps its form and differs from the signed text in a single
    // digit.
    tampered.replace(tampered.find("X-PatchelSitePropagationToken: 0"), 32, "X-PatchelSitePropagationToken: 9");
    EXPECT_EQ(bench.Post(tampered), refused("Could not verify signature on propagation message."));
    // Unsigned, and signed by a certificate of another hierarchy.
    EXPECT_EQ(bench.Post(lockText), refused("Could not verify signature on propagation message."));
    // This signature is correct in itself but leads to an unknown authority. It gets the
    // "Unauthorized" text and not the "Could not verify" one, which keeps the two checks apart.
    CommandLinePKI other("Other");
    EXPECT_EQ(bench.Post(other.Sign(lockText, other.Site(), {&other.Authority()})),
              refused("Unauthorized signature on propagation message."));
    // An operator without an operator-site number, and with another one's.
    const Identity operator7 = pki.MakeOperator("Op Seven", "Operator", 7, "op7");
    // lockText names no operator site and so asks for the master action site. The reply gives no
    // more than the general refusal.
    EXPECT_EQ(bench.Send(lockText, operator7), refused("Unauthorized signature on propagation message."));
    // The reason is the debug log's.
    EXPECT_NE(ReadText(bench.DebugLog())
                  .find("Refused: only an administrator may propagate the master action site without an operator "
                        "site number"),
              std::string::npos);
    MessageOptions wrongSite;
    // The certificate was made for number 7, so a request for site 8 must fail although the
    // operator is a valid one.
    wrongSite.operatorSiteNumber = 8;
    EXPECT_EQ(bench.Send(MessageText("GetTokenAndLock", 0, {}, wrongSite), operator7),
              refused("Unauthorized signature on propagation message."));
    // Other site names, protocols and forms.
    MessageOptions unknownSite;
    // Signed by the administrator, like the messages after it, so that the changed field is the
    // one thing left to refuse.
    unknownSite.siteName = "ActionSite";
    EXPECT_EQ(bench.Send(MessageText("GetTokenAndLock", 0, {}, unknownSite), admin),
              refused("No masthead matching the site name was found."));
    MessageOptions older;
    older.protocolVersion = "1.1";
    EXPECT_EQ(bench.Send(MessageText("GetTokenAndLock", 0, {}, older), admin),
              refused("Client/server protocol version mismatch: client speaks version 1.1 and server speaks version "
                      "1.2."));
    // The command must match in full: "Commit" is not taken for CommitToPatchelServer.
    EXPECT_EQ(bench.Send(MessageText("Commit", 0, {}), admin), refused("Invalid propagation message."));

    // A transaction: a stale token, a bad part name, then an abort.
    const std::uint32_t token = TokenOf(bench.Send(lockText, admin));
    // Token 0 is what a message without a lock carries, so a granted token must differ from it for
    // the steps below to mean anything.
    ASSERT_NE(token, 0u);
    // The lock belongs to the transaction and not to the user: the administrator who holds it is
    // turned away as well.
    EXPECT_EQ(bench.Send(MessageText("GetTokenAndLock", 0, {}), admin),
              refused("Unable to proceed because another user is currently propagating this site.  Please try again "
                      "in a few minutes."));
    // A wrong token is refused without touching the lock; otherwise a stale client could end a
    // transaction that is not its own.
    EXPECT_EQ(bench.Send(MessageText("TransferSitePackage", token + 1, {{"a.fxf", "x"}}), admin),
              refused("Lock token not valid."));
    EXPECT_TRUE(std::filesystem::exists(bench.Site("actionsite") + "/lockfile"));
    EXPECT_EQ(bench.Send(MessageText("TransferSitePackage", token, {{"../escape.fxf", "x"}}), admin),
              refused("Invalid file name in propagation message."));
    // Joined to a working folder directly below the site folder, "../escape.fxf" would land in the
    // site folder itself, so that is where the test looks.
    EXPECT_FALSE(std::filesystem::exists(bench.Site("actionsite") + "/escape.fxf"));
    // A failed step with the right token ends the transaction.
    EXPECT_FALSE(std::filesystem::exists(bench.Site("actionsite") + "/lockfile"));
    const std::uint32_t again = TokenOf(bench.Send(lockText, admin));
    // An abort gets the same empty reply whether its token fits or not. The lock file shows the
    // difference: it outlives the wrong token and goes with the right one.
    EXPECT_EQ(bench.Send(MessageText("AbortTransaction", again + 1, {}), admin), "");
    EXPECT_TRUE(std::filesystem::exists(bench.Site("actionsite") + "/lockfile"));
    EXPECT_EQ(bench.Send(MessageText("AbortTransaction", again, {}), admin), "");
    EXPECT_FALSE(std::filesystem::exists(bench.Site("actionsite") + "/lockfile"));
    // The token died with its transaction. The refused step must not bring a lock file back, which
    // the next check confirms.
    EXPECT_EQ(bench.Send(MessageText("CreateDiff", again, {}), admin), refused("Lock token not valid."));
    EXPECT_FALSE(std::filesystem::exists(bench.Site("actionsite") + "/lockfile"));

    // An uncompressed package and a GET.
    const std::uint32_t third = TokenOf(bench.Send(lockText, admin));
    // With false, Post sends the bytes as they are instead of compressing them. Signature and
    // token are both good here, so the missing compression is the reason for the refusal.
    EXPECT_EQ(
        bench.Post(pki.Sign(MessageText("TransferSitePackage", third, {{"a.fxf", "x"}}), admin, {&pki.Authority()}),
                   false),
        refused("Uncompressed file received where compressed file expected."));
    // Sent as a raw request because the other helpers post. The answer is a plain notice and does
    // not begin with AbortTransaction.
    EXPECT_EQ(bench.Exchange(std::string("GET ") + kPlugInPath + " HTTP/1.1\r\nHost: x\r\n\r\n"),
              "VantrelPropagationServer\nVersion 1.2\n\nError: this script only accepts POST operations\n");
    // Taken after all the refusals, the aborted transactions and the granted locks above: the
    // files of version 1 must be byte for byte what they were.
    EXPECT_EQ(Snapshot(bench.Site("actionsite") + "/archiveDir"), served);
}

TEST(Propagation, LockFilesThatAreCorruptHeldOrExpired) {
    PropagationBench bench;
    const Identity& admin = bench.PKI().Site();
    const std::string lockText = MessageText("GetTokenAndLock", 0, {});
    // This first lock also creates the site folder and the lock file, which the steps below then
    // overwrite.
    ASSERT_EQ(bench.Send(lockText, admin).rfind("Lock granted", 0), 0u);
    const std::string lockFile = bench.Site("actionsite") + "/lockfile";
    // Writes a lock file as the server would read it: a time in seconds, offset from now, as four
    // bytes with the lowest first. A time of 0x01020304 becomes 04 03 02 01. A smaller bytes value
    // cuts the file short.
    const auto writeLock = [&](std::int64_t offset, std::size_t bytes = 4) {
        const auto time = static_cast<std::uint32_t>(GetCurrentInstant().GetSeconds() + offset);
        const std::string value{static_cast<char>(time), static_cast<char>(time >> 8), static_cast<char>(time >> 16),
                                static_cast<char>(time >> 24)};
        WriteText(lockFile, value.substr(0, bytes));
    };
    const std::string corrupt =
        "AbortTransaction\n\nERROR: Unable to acquire lock; lockfile corrupt.  Please manually remove \"lockfile\" "
        "from propagation server.";
    const std::string held =
        "AbortTransaction\nUnable to proceed because another user is currently propagating this site.  Please try "
        "again in a few minutes.";
    // The time is the present one, so the length of three bytes is what makes the file corrupt.
    writeLock(0, 3);
    EXPECT_EQ(bench.Send(lockText, admin), corrupt);
    // A time too far ahead counts as corrupt, while one less far ahead is an ordinary held lock.
    // The limit lies between 5200 and 5600 seconds, and both values keep clear of it so that a
    // slow run does not change the result.
    writeLock(5600);
    EXPECT_EQ(bench.Send(lockText, admin), corrupt);
    writeLock(5200);
    EXPECT_EQ(bench.Send(lockText, admin), held);
    // On the other side the lock still holds at 1700 seconds of age and has expired at 1900.
    writeLock(-1700);
    EXPECT_EQ(bench.Send(lockText, admin), held);
    // An expired lock is replaced, unless a release is under way.
    writeLock(-1900);
    // The file removelock marks a release under way. While it exists, even the expired lock counts
    // as held, and the refused request must leave the old time in place, because the grant further
    // down relies on it.
    WriteText(bench.Site("actionsite") + "/removelock", "");
    EXPECT_EQ(bench.Send(lockText, admin), held);
    std::filesystem::remove(bench.Site("actionsite") + "/removelock");
    // The last transaction's folders, and folders an interrupted clean-up
    // left, go once the lock is granted.
    const std::string site = bench.Site("actionsite");
    // Each folder gets a file, so that a clean-up able to remove just empty folders would fail.
    for (const char* folder : {"/authorDir", "/tempNewVersion", "/__removed_left"}) {
        std::filesystem::create_directories(site + folder);
        WriteText(site + folder + "/file", "x");
    }
    EXPECT_EQ(bench.Send(lockText, admin).rfind("Lock granted, compression enabled\n", 0), 0u);
    // The folders may still be there when the reply arrives, so the check is repeated until none
    // is left. No version was committed in this test, so there is no archive folder to leave out.
    EXPECT_TRUE(http_test::WaitFor([&] {
        for (const auto& entry : std::filesystem::directory_iterator(site)) {
            if (entry.is_directory()) return false;
        }
        return true;
    }));
}

TEST(Propagation, OperatorSitesAndRevokedOperators) {
    PropagationBench bench;
    CommandLinePKI& pki = bench.PKI();
    const Identity operator7 = pki.MakeOperator("Op Seven", "Operator", 7, "op7");
    MessageOptions opsite7;
    opsite7.operatorSiteNumber = 7;
    // The operator signs the four messages with its own certificate, and the site number in the
    // options has to be the one in that certificate.
    ASSERT_EQ(Propagate(bench, kVersion1, operator7, opsite7).committed, "New version committed\n1");
    EXPECT_TRUE(std::filesystem::exists(bench.Archive("opsite7", 1) + "/a.fxf"));
    EXPECT_NE(bench.WaitForFile(bench.Config() + "/opsite7-1.env")
                  .find("VNPROPSERVER_SITE_URL=http://server:52311/cgi-bin/vngather.exe/opsite7\n"),
              std::string::npos);

    // Once the site certificate's revocation list names the operator, its
    // messages are refused.
    const AutoX509CRL list = pki.Revoke(pki.Site(), {&operator7});
    // The store is shared by the whole process, so the running server takes the list into account
    // without a restart.
    CRLStore::GetInstance().AddCRL(list, pki.Stack({&pki.Site(), &pki.Authority(), &pki.Root()}));
    // The same request from the same operator was granted at the start of the test, so the list
    // alone accounts for the refusal.
    EXPECT_EQ(bench.Send(MessageText("GetTokenAndLock", 0, {}, opsite7), operator7),
              "AbortTransaction\nUnauthorized signature on propagation message.");
}

TEST(Propagation, TwoSitesCommittingAtOnceEachGetTheirOwnEnvironment) {
    PropagationBench bench;
    CommandLinePKI& pki = bench.PKI();
    const Identity& admin = pki.Site();
    const Identity operator7 = pki.MakeOperator("Op Seven", "Operator", 7, "op7");
    MessageOptions opsite7;
    opsite7.operatorSiteNumber = 7;
    // An empty site would start at version 1, like the action site. The minimum makes it 40, so
    // that values mixed up between the two commits would show.
    opsite7.minimumSiteVersion = 40;

    // Both transactions up to their commit messages.
    struct Prepared {
        // The finished message text and who signs it; signer points to identities that live until
        // the end of the test.
        std::string commit;
        const Identity* signer;
    };
    std::vector<Prepared> prepared;
    // The steps before the commit run one after the other, so just the commits overlap. Both locks
    // are held at the same time, which works because each site has its own.
    for (const auto& [signer, options] : {std::pair<const Identity*, MessageOptions>{&admin, MessageOptions{}},
                                          std::pair<const Identity*, MessageOptions>{&operator7, opsite7}}) {
        const std::uint32_t token = TokenOf(bench.Send(MessageText("GetTokenAndLock", 0, {}, options), *signer));
        std::vector<FilePart> parts;
        for (const auto& [name, content] : kVersion1) parts.push_back({name, content});
        // The reply is not checked here; a failed transfer would show in the commit's reply below.
        bench.Send(MessageText("TransferSitePackage", token, parts, options), *signer);
        const std::string listing = bench.Send(MessageText("CreateDiff", token, {}, options), *signer);
        const std::string signedListing = SignedListing(bench, listing, kVersion1, pki.Site());
        prepared.push_back(
            {MessageText("CommitToPatchelServer", token, {{"__sdirlist", signedListing}}, options), signer});
    }
    std::vector<std::future<std::string>> commits;
    for (const Prepared& commit : prepared) {
        // Signed and compressed before the thread starts, so the threads do nothing but post, with
        // false because the bytes are compressed already. The operator's certificate was issued by
        // the site's, so its chain needs one certificate more than the administrator's.
        const std::string bytes =
            Compressed(bench.Config(),
                       pki.Sign(commit.commit, *commit.signer,
                                commit.signer == &admin ? std::vector<const Identity*>{&pki.Authority()}
                                                        : std::vector<const Identity*>{&pki.Site(), &pki.Authority()}));
        // The launch policy forces a thread of its own; the default could put the post off until
        // get() and run the two in turn. The bytes are copied into the lambda, while bench is
        // shared and outlives the futures.
        commits.push_back(std::async(std::launch::async, [&bench, bytes] { return bench.Post(bytes, false); }));
    }
    EXPECT_EQ(commits[0].get(), "New version committed\n1");
    EXPECT_EQ(commits[1].get(), "New version committed\n40");
    const std::string action = bench.WaitForFile(bench.Config() + "/actionsite-1.env");
    const std::string operatorSite = bench.WaitForFile(bench.Config() + "/opsite7-40.env");
    EXPECT_NE(action.find("VNPROPSERVER_NEWVERSION_DIR=" + bench.Archive("actionsite", 1) + "\n"), std::string::npos);
    EXPECT_NE(action.find("VNPROPSERVER_SITE_TAG=actionsite\n"), std::string::npos);
    EXPECT_NE(operatorSite.find("VNPROPSERVER_NEWVERSION_DIR=" + bench.Archive("opsite7", 40) + "\n"),
              std::string::npos);
    EXPECT_NE(operatorSite.find("VNPROPSERVER_NEWVERSION_NUMBER=40\n"), std::string::npos);
    // The server's own environment never held them.
    EXPECT_EQ(std::getenv("VNPROPSERVER_SITE_TAG"), nullptr);
}

// The HTTP server hands a request to the plug-in only once its whole body
// has arrived, so a message over the limit is tried on the subsystem itself,
// with a body that is never there.
TEST(Propagation, MessagesOverTheLimitAreRefusedUnread) {
    class NoBody : public ClientWriter {
    public:
        bool Write(const void*, std::size_t) override { return true; }
        // Records the failure and returns false, so that a server that does read stops at once.
        bool Read(void*, std::size_t, std::size_t&) override {
            ADD_FAILURE() << "the body was read";
            return false;
        }
    };
    PropagationServer server{PropagationServerSettings{}};
    NoBody writer;
    std::string reply;
    StringReceiver sink(reply);
    // One byte more than the limit, 104857601, is the smallest size that must be refused. The size
    // is merely announced here, so no such body has to exist.
    server.ServePropagation(PropagationRequest{writer, sink, "POST", PropagationServer::kLongestMessage + 1});
    // No HTTP server stands between here, so the reply still shows its own header and the empty
    // line.
    EXPECT_EQ(reply, "Content-type: text/plain\n\nAbortTransaction\nMessage too long.");
}

// The configuration and commit script SiteConfigGen writes, run by the
// propagation server with the real ClientNotifier program: the version is
// published under the web root and recorded; a notification that fails
// leaves the script's own words in the critical log. (Each version reaching
// an agent: CommitToAgentsTest.cpp.)
TEST(Propagation, TheGeneratedCommitScriptPublishesEachVersion) {
    LogCapture critical({"critical"});
    PropagationBench bench(false);
    const std::string install = bench.Config() + "/install";
    const std::string www = bench.Config() + "/www";
    std::filesystem::create_directories(install);
    // Nothing listens on this port, so the notification fails at once and in the same way on each
    // run, which gives the script an error to report.
    const std::string closed = "http://127.0.0.1:" + std::to_string(test_support::UnusedPort());
    const SiteConfigGenArguments arguments{
        install, www, "server:52311", closed + "/cgi-bin/vivazododuvo/ClientRegister.exe", "", VNT_CLIENTNOTIFIER_PATH};
    WriteText(bench.Config() + "/actionsite.config", MakeActionSiteConfiguration("server:52311"));
    WriteText(bench.Config() + "/actionsitecommit.sh", MakeCommitScript(arguments));
    // A file written as text is not executable, and the server has to run this one.
    std::filesystem::permissions(bench.Config() + "/actionsitecommit.sh", std::filesystem::perms(0755));

    // Each version's script finishes (its log line names it) before the next
    // propagation.
    const std::string script = bench.Config() + "/actionsitecommit.sh";
    for (std::uint32_t version = 1; version <= 2; ++version) {
        const Propagation run = Propagate(bench, version == 1 ? kVersion1 : kVersion2, bench.PKI().Site());
        EXPECT_EQ(run.committed, "New version committed\n" + std::to_string(version));
        // The start of the log line expected for this version. The number is part of it, so the
        // line of version 1 cannot pass for that of version 2.
        const std::string logged =
            "The commit script " + script + " of version " + std::to_string(version) +
            " of actionsite ended with status 1: ClientNotifier: could not ask the server " + closed +
            "/cgi-bin/vivazododuvo/ClientRegister.exe to notify its agents: Client "
            "Notification Request failed: unable to initiate GET operation (-8: the "
            "connection to the server failed); actionsitecommit.sh: could not ask the root "
            "server to gather version " +
            std::to_string(version) + " of actionsite: " + VNT_CLIENTNOTIFIER_PATH + " ended with status 1";
        // The result of the wait is not used: after at most 60 seconds the check below decides and
        // prints the captured lines if the right one is missing.
        http_test::WaitFor([&] { return critical.HasLineStartingWith(logged); }, std::chrono::seconds(60));
        EXPECT_TRUE(critical.HasLineStartingWith(logged)) << ::testing::PrintToString(critical.Lines());
    }
    // The scripts ended with status 1, yet version 2 is recorded, with its number on the first
    // line and its folder on the second. A failed notification must not undo or hold back the
    // publishing.
    EXPECT_EQ(ReadText(install + "/vantrelserver/vnconfig/actionsite.vng"), "2\n" + www + "/vnsites/actionsite_2/\n");
    ExpectFilesMatchListing(www + "/vnsites/actionsite_2", ListingOf(www + "/vnsites/actionsite_2"));
    // The diff site has to be published with the version, or agents that hold version 1 could not
    // fetch it under the web root.
    EXPECT_TRUE(std::filesystem::exists(www + "/vnsites/actionsite_2/__diffsite1"));
}

// A custom site of the masthead's signers: its own folder and URL, the
// action site's configuration, and the custom-site policy for its tag.
TEST(Propagation, CustomSitesTakeTheirTagAsFolder) {
    PropagationBench bench;
    CommandLinePKI& pki = bench.PKI();
    MessageOptions custom;
    // The tag is the one setting that differs from an action-site run; it becomes the folder name,
    // the last part of the URL and the start of the script's file name.
    custom.customSiteTag = "CustomSite_Ops";
    ASSERT_EQ(Propagate(bench, kVersion1, pki.Site(), custom).committed, "New version committed\n1");
    EXPECT_TRUE(std::filesystem::exists(bench.Archive("CustomSite_Ops", 1) + "/a.fxf"));
    EXPECT_NE(bench.WaitForFile(bench.Config() + "/CustomSite_Ops-1.env")
                  .find("VNPROPSERVER_SITE_URL=http://server:52311/cgi-bin/vngather.exe/CustomSite_Ops\n"),
              std::string::npos);

    // An operator without a role certificate for the site may not publish
    // it; a tag that is not a plain name is refused before anything else.
    const Identity operator7 = pki.MakeOperator("Op Seven", "Operator", 7, "op7");
    // The certificate comes from the same authority and the signature is correct, so it is the
    // right to this site that is missing.
    EXPECT_EQ(bench.Send(MessageText("GetTokenAndLock", 0, {}, custom), operator7),
              "AbortTransaction\nUnauthorized signature on propagation message.");
    // Sent by the administrator, whose request for a proper tag was granted above, so the form of
    // the tag is what is refused.
    custom.customSiteTag = "../actionsite";
    EXPECT_EQ(bench.Send(MessageText("GetTokenAndLock", 0, {}, custom), pki.Site()),
              "AbortTransaction\nInvalid custom site tag in propagation message.");
    // This test propagates no action site, so a folder of that name could only come from a request
    // that was meant for the custom site or refused.
    EXPECT_FALSE(std::filesystem::exists(bench.Site("actionsite")));
}
