#include "AdminTool/PropagationClient/SitePropagator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "AdminTool/PropagationClient/PropagationRequestsInternal.h"
#include "RootServer/PropServer/PropagationTestSupport.h"
#include "Sharewell/Compressed/CompressedFileReader.h"
#include "Sharewell/OpenSSL/CRLStore.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/OpenSSL/SignaturePolicy.h"
#include "Sharewell/OpenSSL/SignedContentVerifier.h"
#include "Sharewell/OpenSSL/VerifySignedText.h"
#include "Sharewell/Pipeline/NullReceivers.h"
#include "Sharewell/Signing/KeysAndBIOs.h"
#include "Sharewell/TestSupport/RecordingStatusUpdater.h"
#include "Sharewell/TestSupport/ScriptedHTTPPeer.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/Trust/STDFileList.h"

namespace {

using propagation_test::PropagationBench;
using propagation_test::ReadText;
using propagation_test::WriteText;

AutoEVPKey KeyOf(const CommandLinePKI::Identity& identity) {
    const std::string pem = ReadText(identity.keyPath);
    AutoBIO bio = NewMemBIO(ConstData(pem));
    return ReadPrivateKey(bio.Get(), ConstData(""));
}

// Records what it is told; a stop is requested once `stopAfter` statuses were set.
class RecordingStatus : public test_support::RecordingStatusUpdater {
public:
    void SetStatus(std::string_view text) override {
        RecordingStatusUpdater::SetStatus(text);
        if (Statuses().size() >= stopAfter) RequestAbort();
    }
    std::string Last() const {
        const auto statuses = Statuses();
        return statuses.empty() ? std::string() : statuses.back();
    }

    std::size_t stopAfter = static_cast<std::size_t>(-1);
};

// The site's files in a folder of their own, signed with the site
// certificate carrying its authority, as the action site is propagated.
class SitePropagatorTest : public ::testing::Test {
protected:
    SitePropagatorTest() : siteKey_(KeyOf(pki().Site())), extra_(pki().Stack({&pki().Authority()})) {
        directory_ = bench_.Relay().Root() + "/export";
        std::filesystem::create_directories(directory_);
        credentials_.certificate = pki().Site().certificate.Get();
        credentials_.key = siteKey_.Get();
        credentials_.extraCertificates = &extra_;
        epoch_ = ZonedTime::FromInstant(Instant(1700000000LL * 1000000), 0);
        newVersion_ = ManyVersion({3, 1});
    }

    CommandLinePKI& pki() { return bench_.PKI(); }
    std::string URL() const {
        return "http://127.0.0.1:" + std::to_string(const_cast<PropagationBench&>(bench_).Relay().Port()) +
               "/VNPropServer";
    }

    std::int32_t Propagate(const std::string& url, const std::string& site = "actionsite", std::int32_t opsite = 0,
                           const std::string& tag = "") {
        SitePropagator propagator(status_, url, credentials_, site, FileLocation(directory_), versions_, newVersion_,
                                  epoch_, 0, opsite, tag);
        propagator.SetRequestTimeout(60);
        return propagator.Propagate();
    }

    PropagationBench bench_;
    AutoEVPKey siteKey_;
    AutoX509Stack extra_;
    SitePropagationCredentials credentials_;
    std::string directory_;
    FileVersionMap versions_;
    ManyVersion newVersion_;
    ZonedTime epoch_;
    RecordingStatus status_;
};

TEST_F(SitePropagatorTest, APropagatedVersionIsServedWithItsSignedFileList) {
    WriteText(directory_ + "/Action 18.pxf", "signed action text\r\n");
    WriteText(directory_ + "/Relays.dat", std::string(5000, 'r'));
    WriteText(directory_ + "/empty.txt", "");
    const Instant stamped(1690000000LL * 1000000);
    versions_["Action 18.pxf"] = {ManyVersion({2}), ManyVersion({3}), stamped};

    EXPECT_EQ(Propagate(URL()), 1);
    EXPECT_EQ(status_.Last(), "Propagation complete.");
    const std::string version = bench_.Archive("actionsite", 1);
    for (const char* name : {"Action 18.pxf", "Relays.dat", "empty.txt"}) {
        EXPECT_EQ(ReadText(version + "/" + name), ReadText(directory_ + "/" + name)) << name;
    }

    // The list verifies with the site's root as the only anchor.
    const std::string list = ReadText(version + "/__sdirlist");
    PKCS7SignaturePolicy policy;
    policy.AddTrustedCertificate(pki().Root().certificate.Get());
    SignedContentVerifier verifier;
    EXPECT_NO_THROW(VerifySignedText(ConstData(list), GetNullLineReceiver(), verifier, policy));
    EXPECT_EQ(ReadText(directory_ + "/__sdirlist"), list) << "kept in the site directory";
    STDFileList listing;
    ReadSiteFileList(FileLocation(version + "/__sdirlistc"), listing);
    EXPECT_EQ(listing.GetVersion(), 1u);
    EXPECT_EQ(listing.GetManyVersion(), newVersion_);
    EXPECT_EQ(listing.GetHeader().actionSiteEpoch, "Tue, 14 Nov 2023 22:13:20 +0000");
    ASSERT_EQ(listing.GetEntryCount(), 3u);
    const STDFileListEntry* action = listing.FindEntry(ConstData("Action 18.pxf"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->url, "http://server:52311/vnsites/actionsite_1/__fullsite/Action%2018.pxf");
    EXPECT_EQ(action->creationVersions, ManyVersion({2}));
    EXPECT_EQ(action->modificationVersions, ManyVersion({3}));
    EXPECT_EQ(action->time, stamped);
    EXPECT_EQ(action->localName, action->sha1.ToHex() + ".sha1");
    const STDFileListEntry* relays = listing.FindEntry(ConstData("Relays.dat"));
    ASSERT_NE(relays, nullptr);
    EXPECT_EQ(relays->size, 5000u);
    EXPECT_EQ(relays->creationVersions, newVersion_) << "a file the export did not record";
    EXPECT_EQ(relays->time, Instant::FromZonedTime(epoch_));

    // A second version diffs against the first.
    WriteText(directory_ + "/Relays.dat", std::string(5000, 'R'));
    std::filesystem::remove(directory_ + "/__sdirlist");
    std::filesystem::remove(directory_ + "/__sdirlistc");
    EXPECT_EQ(Propagate(URL()), 2);
    EXPECT_EQ(ReadText(bench_.Archive("actionsite", 2) + "/Relays.dat"), std::string(5000, 'R'));
    EXPECT_FALSE(std::filesystem::exists(bench_.Site("actionsite") + "/lockfile"));
}

TEST_F(SitePropagatorTest, AServerRefusalEndsWithItsReasonAndNoAbort) {
    WriteText(directory_ + "/a.txt", "a");
    try {
        Propagate(URL(), "no such site");
        ADD_FAILURE() << "an unknown site";
    } catch (const SitePropagationAbortedByServer& refusal) {
        EXPECT_STREQ(refusal.what(),
                     "Site propagation aborted by VNT Server for the following reason:\n\n"
                     "No masthead matching the site name was found.");
    }
    CommandLinePKI other("Other");
    const AutoEVPKey otherKey = KeyOf(other.Site());
    credentials_.certificate = other.Site().certificate.Get();
    credentials_.key = otherKey.Get();
    EXPECT_THROW(Propagate(URL()), SitePropagationAbortedByServer) << "a signer of another hierarchy";
}

// The protocol against a scripted server: each request's bytes are kept.
struct ScriptedRun {
    std::vector<std::string> requests;
    std::string failure;
    std::int32_t version = -1;
};

class ScriptedPropagationTest : public SitePropagatorTest {
protected:
    ScriptedRun Run(const std::vector<std::string>& replies, const std::string& tag = "", std::int32_t opsite = 0) {
        std::vector<test_support::ScriptedReply> scripted;
        for (const std::string& body : replies) {
            scripted.push_back(
                {{"HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body}});
        }
        test_support::ScriptedHTTPPeer server(scripted);
        ScriptedRun run;
        try {
            run.version = Propagate(server.URL("/VNPropServer"), "actionsite", opsite, tag);
        } catch (const std::exception& failure) {
            run.failure = failure.what();
        }
        run.requests = server.Requests();
        return run;
    }
};

const char kListing[] =
    "MIME-Version: 1.0\r\nContent-Type: multipart/x-directory2; boundary=\"b\"\r\nVersion: 4\r\n"
    "FullSiteURL: http://server/vnsites/actionsite_4/__fullsite?x#y\r\n\r\n\r\n--b--\r\n";

TEST_F(ScriptedPropagationTest, AnOldServerGetsVersionOneRequestsWithoutCompression) {
    WriteText(directory_ + "/a.txt", "a");
    const ScriptedRun run = Run({"Lock granted\n77", "Site Package Received\n",
                                 std::string("Directory Listing Created\n") + kListing, "New version committed\n4"});
    EXPECT_EQ(run.failure, "");
    EXPECT_EQ(run.version, 4);
    ASSERT_EQ(run.requests.size(), 4u) << "no second lock request";
    EXPECT_NE(run.requests[0].find("X-PatchelSitePropagationProtocolVersion: 1.2\r\n"), std::string::npos);
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_NE(run.requests[i].find("X-PatchelSitePropagationProtocolVersion: 1.0\r\n"), std::string::npos) << i;
        EXPECT_NE(run.requests[i].find("X-PatchelSitePropagationToken: 77\r\n"), std::string::npos) << i;
        EXPECT_EQ(run.requests[i].find("##SC001"), std::string::npos) << "not compressed";
    }
    EXPECT_NE(run.requests[1].find("filename=\"a.txt\"\r\n\r\n\r\nYQ\r\n\r\n\r\n--===--"), std::string::npos);
    EXPECT_NE(run.requests[3].find("filename=\"__sdirlist\""), std::string::npos);
    const std::string list = ReadText(directory_ + "/__sdirlist");
    EXPECT_NE(list.find("URL: http://server/vnsites/actionsite_4/__fullsite/a.txt\r\n"), std::string::npos) << list;
}

TEST_F(ScriptedPropagationTest, AnotherFirstAnswerAsksAgainInVersionOne) {
    const ScriptedRun granted =
        Run({"Unknown protocol\n", "Lock granted\n5", "Site Package Received\n",
             std::string("Directory Listing Created\n") + kListing, "New version committed\n9"});
    EXPECT_EQ(granted.version, 9) << granted.failure;
    ASSERT_EQ(granted.requests.size(), 5u);
    EXPECT_NE(granted.requests[1].find("X-PatchelSitePropagationRequest: GetTokenAndLock\r\n"), std::string::npos);
    EXPECT_NE(granted.requests[1].find("X-PatchelSitePropagationProtocolVersion: 1.0\r\n"), std::string::npos);

    const ScriptedRun refused = Run({"Busy\nreason", "Still busy\n", ""});
    EXPECT_EQ(refused.failure, "Propagation Server unexpectedly responded with: Busy");
    ASSERT_EQ(refused.requests.size(), 3u) << "the abort request follows";
    EXPECT_NE(refused.requests[2].find("X-PatchelSitePropagationRequest: AbortTransaction\r\n"), std::string::npos);
    EXPECT_NE(refused.requests[2].find("X-PatchelSitePropagationToken: \r\n"), std::string::npos);

    const ScriptedRun aborted = Run({"AbortTransaction\nlocked by another", "AbortTransaction\nstill locked"});
    EXPECT_EQ(aborted.failure, "Site propagation aborted by VNT Server for the following reason:\n\nlocked by another");
    EXPECT_EQ(aborted.requests.size(), 2u) << "no abort request after the server ended it";
}

TEST_F(ScriptedPropagationTest, TagsAndStops) {
    // A stop as the package is about to be sent: its post ends at once,
    // before or after its first bytes reached the server, and the abort
    // request follows.
    status_.stopAfter = 2;
    const ScriptedRun run =
        Run({"Lock granted, compression enabled\n8", "Site Package Received\n", ""}, "CustomSite_Ops", 7);
    EXPECT_EQ(run.failure, "class UserCancelled");
    ASSERT_GE(run.requests.size(), 2u);
    ASSERT_LE(run.requests.size(), 3u);
    EXPECT_NE(run.requests[0].find("X-ActionSitePropagationOpsiteNumber: 7\r\n"), std::string::npos);
    EXPECT_NE(run.requests[0].find("X-ActionSitePropagationCustomSiteTag: CustomSite_Ops\r\n"), std::string::npos);
    EXPECT_NE(run.requests.back().find("X-PatchelSitePropagationRequest: AbortTransaction\r\n"), std::string::npos);
    EXPECT_NE(run.requests.back().find("X-ActionSitePropagationCustomSiteTag: CustomSite_Ops\r\n"), std::string::npos);
}

TEST(SitePropagationPackage, EmptySitesAndFileSizes) {
    TemporaryDirectory folder;
    const FileLocation package = FileLocation::FileLocationJoin(folder.GetLocation(), "package");
    PropagationRequestHeader header;
    header.request = "TransferSitePackage";
    header.token = "3";
    header.siteName = "actionsite";
    WriteSitePackage(package, header, {}, {}, ZonedTime());
    EXPECT_EQ(ReadText(package.GetSystemPath()),
              "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"===\"\r\n"
              "X-PatchelSitePropagationRequest: TransferSitePackage\r\nX-PatchelSitePropagationToken: 3\r\n"
              "X-PatchelSitePropagationProtocolVersion: 1.2\r\nX-PatchelSitePropagationSitename: actionsite\r\n"
              "\r\n--===--\r\n");
    const FileLocation file = FileLocation::FileLocationJoin(folder.GetLocation(), "b49");
    WriteText(file.GetSystemPath(), std::string(49, 'x'));
    WriteSitePackage(package, header, {file}, {}, ZonedTime());
    const std::string text = ReadText(package.GetSystemPath());
    EXPECT_NE(text.find("Modification-Time: Thu, 01 Jan 1970 00:00:00 +0000\r\n"), std::string::npos);
    std::string line;
    for (int i = 0; i < 16; ++i) line += "eHh4";
    EXPECT_NE(text.find("filename=\"b49\"\r\n\r\n\r\n" + line + "\r\neA\r\n\r\n\r\n--===--"), std::string::npos)
        << text;
    EXPECT_THROW(WriteSitePackage(package, header, {FileLocation::FileLocationJoin(folder.GetLocation(), "gone")}, {},
                                  ZonedTime()),
                 ExceptionPL);
}

TEST(SitePropagationReplies, StatusLineAndRest) {
    const PropagationReply reply = ParsePropagationReply("New version committed\r\n12\r\n");
    EXPECT_EQ(reply.status, "New version committed");
    EXPECT_EQ(reply.rest, "12\n");
    EXPECT_EQ(ParsePropagationReply("no line end").status, "no line end");
    EXPECT_THROW(ThrowPostError(-100), UserCancelled);
    try {
        ThrowPostError(-8);
        ADD_FAILURE();
    } catch (const ExceptionPL& failure) {
        EXPECT_STREQ(failure.what(), "Unable to connect to socket during POST operation.");
    }
}

}  // namespace
