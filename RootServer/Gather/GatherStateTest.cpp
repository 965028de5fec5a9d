// The gather state: requested versions, the queue and its refusals, the
// outcomes of gathers, status reports, the state file and the action-site
// epoch.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "RootServer/Gather/GatherErrors.h"
#include "RootServer/Gather/GatherSettings.h"
#include "RootServer/Gather/GatherState.h"
#include "RootServer/Gather/SiteAnnouncement.h"
#include "RootServer/SiteListings/ManyVersionForms.h"
#include "Sharewell/Pipeline/ChecksumReceiver.h"
#include "Sharewell/Settings/Configuration.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/Time/TimeParser.h"

namespace {

constexpr const char* kSite = "http://upstream.example/sites/content";
// Joined to a tag such as actionsite, opsite4 or haSite_3_actionsite, this gives the URLs of the
// special sites, whereas kSite is an ordinary content site.
constexpr const char* kPrefix = "http://server:52311/cgi-bin/vngather.exe/";

// A file that doesn't exist reads as empty text, so a search in it simply finds nothing. Binary
// mode keeps the carriage returns that the state file test looks for.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, so the file is flushed and closed by the end of the statement and a
// state built next reads it whole.
void WriteText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Each test gets an installation root and an initialised state of its own. Queue and Gathered
// drive the state through its public operations, Log shows what these reported, and Restart checks
// what reached the disk.
class GatherStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the state is made, so that the setting is in place for whatever the state
        // logs from its construction on.
        ASSERT_TRUE(WriteConfigurationString(2, "VNTGather", "Log", "VerboseFlag", ConstData("1")));
        state_ = std::make_unique<GatherState>();
        state_->Initialize();
    }
    // A commit announces the site on a thread of its own, which must not
    // outlive the test's process.
    void TearDown() override { WaitForNotificationJobs(); }

    // Queues a request for the site as if its masthead were known.
    bool Queue(const std::string& url, const VersionOrCRC& version, bool commitOnGather = true) {
        SiteGatherRequest request;
        // Gives an unknown URL its id, which Id can look up afterwards. The request then goes
        // straight to the queueing step, past any search for a masthead.
        request.siteID = state_->GetSiteIdMap().GetOrCreateID(url);
        request.siteURL = url;
        request.requestedVersion = version;
        return state_->QueueSiteGatherRequestImplementation(request, commitOnGather);
    }
    // Answers 0 for a URL the map doesn't know; the epoch test relies on this to see that a site
    // is gone.
    std::uint32_t Id(const std::string& url) { return state_->GetSiteIdMap().FindID(url); }
    // A gather of the site that ends with a new version in a folder of its own.
    void Gathered(const std::string& url, std::uint32_t version, bool commitOnGather = true) {
        Queue(url, VersionOrCRC(), commitOnGather);
        // Taken by site id, so threads gathering different sites don't take each other's requests.
        // The request's own version is handed back with the outcome, since that is the one to be
        // settled.
        const SiteGatherRequest request = state_->TakeQueuedRequest(Id(url));
        // Version 4 gets the location "<root>/v4". The folder is only named, not created.
        state_->SuccessfulSiteGather(Id(url), "Gather successful.", version, ManyVersion(), false,
                                     request.requestedVersion, root_.Path() + "/v" + std::to_string(version));
    }
    std::string Log() const { return ReadText(root_.Path() + "/Mirror Server/VNTGather.log"); }
    void Restart() {
        // The old state must be gone before the new one is built. Assigning directly would
        // construct the new state first, while the old one still existed.
        state_.reset();
        state_ = std::make_unique<GatherState>();
        state_->Initialize();
    }

    // Declared before the state and therefore destroyed after it, so the state never outlives its
    // directory.
    TemporaryInstallationRoot root_;
    std::unique_ptr<GatherState> state_;
};

TEST(VersionOrCRC, OrderAndDescription) {
    const VersionOrCRC unset, two(2, false), three(3, false), crc(1, true);
    EXPECT_TRUE(unset < two);
    EXPECT_TRUE(two < three);
    // The kind decides before the number: a CRC of 1 sorts after the integral version 3, and an
    // unset value sorts before both.
    EXPECT_TRUE(three < crc);
    EXPECT_FALSE(crc < two);
    EXPECT_TRUE(two == VersionOrCRC(2, false));
    // The same number as a version and as a CRC is not the same request.
    EXPECT_FALSE(two == VersionOrCRC(2, true));
    // Ordering accepts an unset value, but comparing two unset ones for equality throws, as does
    // asking for the value.
    EXPECT_THROW((void)(unset == VersionOrCRC()), InvalidVersionORCRCUsed);
    EXPECT_THROW(unset.GetValue(), InvalidVersionORCRCUsed);
    EXPECT_EQ(unset.Describe(), "(no expected version)");
    EXPECT_EQ(crc.Describe(), "(CRC: 1)");
    EXPECT_EQ(two.Describe(), "(Integral: 2)");
}

TEST_F(GatherStateTest, ASecondRequestForAPendingVersionIsRefused) {
    EXPECT_TRUE(Queue(kSite, VersionOrCRC(5, false)));
    EXPECT_FALSE(Queue(kSite, VersionOrCRC(5, false)));
    // Refusal goes by the version and not by the site: 6 is accepted while 5 is still waiting,
    // which makes two requests in the queue.
    EXPECT_TRUE(Queue(kSite, VersionOrCRC(6, false)));
    EXPECT_EQ(state_->GetPendingRequestCount(), 2u);
    EXPECT_NE(Log().find("Not Queued--Gather Pending: " + std::string(kSite) + " (Integral: 5)"), std::string::npos);
    // Code 2 is reported as long as one of the requested versions is still without an outcome.
    EXPECT_EQ(state_->GetStatus(kSite).code, 2);
    // The first finished gather leaves the site pending until the second one ends.
    const SiteGatherRequest first = state_->TakeQueuedRequest(Id(kSite));
    state_->GatheredSameVersion(Id(kSite), first.requestedVersion, "Already have latest version of site.");
    EXPECT_EQ(state_->GetStatus(kSite).code, 2);
    const SiteGatherRequest second = state_->TakeQueuedRequest(Id(kSite));
    // With the last outstanding version settled, the site takes on this outcome: code 18, and the
    // message with the site's id in front, as in "1: Gather failed - no route" for id 1.
    state_->FailedSiteGather(Id(kSite), second.requestedVersion, "Gather failed - no route");
    const SiteStatusReport failed = state_->GetStatus(kSite);
    EXPECT_EQ(failed.code, 18);
    EXPECT_EQ(failed.text, std::to_string(Id(kSite)) + ": Gather failed - no route");
    // Both requests have been taken, and asking for a further one throws instead of returning an
    // empty request.
    EXPECT_THROW(state_->TakeQueuedRequest(Id(kSite)), NoSiteGatherRequestsPending);
}

TEST_F(GatherStateTest, StatusReportsFollowTheSite) {
    // GetStatus turns an unknown URL into a report with code 16, whereas GetCurrentVersionOfSite
    // further down lets the exception through to the caller.
    const SiteStatusReport unknown = state_->GetStatus("http://never/seen");
    EXPECT_EQ(unknown.code, 16);
    EXPECT_EQ(unknown.text, "GetStatus: Unable to find site id for URL: http://never/seen");
    // Kept for a later commit: ready (3) with the new version, and the site
    // refuses more requests until the commit.
    Gathered(kSite, 4, false);
    SiteStatusReport report = state_->GetStatus(kSite);
    EXPECT_EQ(report.code, 3);
    EXPECT_EQ(report.version, 4u);
    EXPECT_EQ(report.text, "Site available.");
    EXPECT_FALSE(Queue(kSite, VersionOrCRC(9, false)));
    // The second argument chooses the view: true gives the effective version, here the uncommitted
    // 4, and false the committed one, still 0 because nothing has been committed.
    EXPECT_EQ(state_->GetCurrentVersionOfSite(kSite, true), 4u);
    EXPECT_EQ(state_->GetCurrentVersionOfSite(kSite, false), 0u);
    EXPECT_FALSE(state_->HasSiteLocation(kSite, false));
    EXPECT_TRUE(state_->HasSiteLocation(kSite, true));
    state_->Commit(kSite);
    report = state_->GetStatus(kSite);
    EXPECT_EQ(report.code, 4);
    EXPECT_EQ(report.version, 4u);
    EXPECT_EQ(state_->GetCurrentVersionOfSite(kSite, false), 4u);
    // The commit brings the expected version up to 4 as well.
    EXPECT_EQ(state_->GetExpectedVersionOfSite(kSite), 4u);
    EXPECT_FALSE(state_->GetShouldGoUpstream(kSite));
    // Committing again, or committing an unknown URL, only writes to the log; neither call throws.
    state_->Commit(kSite);
    EXPECT_NE(Log().find("Site already committed: " + std::string(kSite)), std::string::npos);
    state_->Commit("http://never/seen");
    EXPECT_NE(Log().find("ERROR: Commit: Unable to find site id for URL: http://never/seen"), std::string::npos);
    EXPECT_THROW(state_->GetCurrentVersionOfSite("http://never/seen", false), NoSiteIDMatchesURL);
    EXPECT_NE(Log().find("ERROR: GetCurrentVersionOfSite: Unable to find site id for URL: http://never/seen"),
              std::string::npos);
}

TEST_F(GatherStateTest, AnOlderVersionIsNothingNewAndAnEqualOneIs) {
    Gathered(kSite, 4);
    // After 4, a gather that ends with 3 changes neither the committed version nor its location,
    // which stays at v4.
    Gathered(kSite, 3);
    EXPECT_EQ(state_->GetCurrentVersionOfSite(kSite, false), 4u);
    EXPECT_EQ(FileLocation(state_->GetCurrentLocation(Id(kSite))), FileLocation(root_.Path() + "/v4"));
    Gathered(kSite, 4);
    EXPECT_EQ(state_->GetCurrentVersionOfSite(kSite, false), 4u);
}

TEST_F(GatherStateTest, TheAnnouncementOfTheCommittedVersionGoesOnAfterAnOlderOne) {
    const std::string ha = std::string(kPrefix) + "haSite_3_actionsite";
    Gathered(ha, 2);
    // An older version's announcement arrives late: a gather for it is
    // queued where the site's masthead is known (here none is).
    try {
        state_->NewSiteVersion(Id(ha), 1, false);
    } catch (const NoMastheadMatchesURL&) {}
    // The announcement of the version held passes on without a gather.
    EXPECT_TRUE(state_->NewSiteVersion(Id(ha), 2, false)) << Log();
    EXPECT_NE(Log().find("NewSiteVersion, Not Queued Because Of Committed version, version = 2"), std::string::npos)
        << Log();
}

TEST_F(GatherStateTest, ANotFoundSiteWithoutVersionIsNoErrorInTheLog) {
    // The request carries no version, which is what keeps this failure from being logged as an
    // error.
    Queue(kSite, VersionOrCRC());
    const SiteGatherRequest request = state_->TakeQueuedRequest(Id(kSite));
    state_->FailedSiteGather(Id(kSite), request.requestedVersion, "Gather failed - location does not exist.");
    EXPECT_EQ(state_->GetStatus(kSite).code, 18);
    // The status still reports the failure with code 18. In the log the line must appear without
    // the "ERROR: " prefix: for id 1, "ERROR: 1" must not be found while "1: Gather failed" must.
    EXPECT_EQ(Log().find("ERROR: " + std::to_string(Id(kSite))), std::string::npos);
    EXPECT_NE(Log().find(std::to_string(Id(kSite)) + ": Gather failed - location does not exist."), std::string::npos);
}

TEST_F(GatherStateTest, TheStateFileKeepsSitesAcrossARestart) {
    // Three sites in three conditions: one committed, one kept for a later commit, and one whose
    // request is never taken and so is still pending when the state is saved.
    Gathered(kSite, 4);
    Gathered("http://upstream.example/sites/other", 2, false);
    Queue("http://upstream.example/sites/third", VersionOrCRC());
    // Called outside any operation of the state, so the file is written before this returns and
    // the restart finds it.
    state_->Save();
    Restart();
    EXPECT_EQ(state_->GetCurrentVersionOfSite(kSite, false), 4u);
    EXPECT_EQ(state_->GetStatus("http://upstream.example/sites/other").code, 3);
    const SiteStatusReport pending = state_->GetStatus("http://upstream.example/sites/third");
    // The pending gather was lost with the queue, so the site comes back as failed, with the
    // reason added to its message.
    EXPECT_EQ(pending.code, 18);
    EXPECT_NE(pending.text.find(" (Relay/RootServer shutdown while in GatherPending state.)"), std::string::npos)
        << pending.text << "\n"
        << ReadText(state_->GetStateFilePath().GetSystemPath());
    // After a load every site is due upstream again.
    EXPECT_TRUE(state_->GetShouldGoUpstream(kSite));
    const std::string text = ReadText(state_->GetStateFilePath().GetSystemPath());
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix. The 1970 date is the epoch of a state that was never given one.
    EXPECT_EQ(
        text.rfind("<?xml version=\"1.0\"?>\r\n<GatherStatus ActionSiteEpoch=\"Thu, 01 Jan 1970 00:00:00 +0000\">", 0),
        0u);
    EXPECT_NE(text.find("Status=\"GatherComplete\""), std::string::npos);
}

// The state file is written outside the state's lock: agents' requests read
// the state meanwhile, and with several gathers saving at once the file ends
// up with the newest state, never an older snapshot written late.
TEST_F(GatherStateTest, SavesWhileOthersReadLeaveTheNewestStateOnTheDisk) {
    constexpr int kSites = 4;
    constexpr std::uint32_t kVersions = 20;
    std::vector<std::string> urls;
    for (int i = 0; i < kSites; ++i) urls.push_back(std::string(kSite) + std::to_string(i));
    // Every site has version 1 before a thread starts; otherwise a reader could ask for a URL that
    // has no id yet and get an exception.
    for (const std::string& url : urls) Gathered(url, 1);

    // Counts the writers still at work. Each takes itself off after its last gather, and the
    // readers stop when the count reaches 0.
    std::atomic<int> writing{kSites};
    std::atomic<bool> wentBack{false};
    std::atomic<long> reads{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kSites; ++i) {
        threads.emplace_back([&, i] {
            // Each writer commits versions 2 to 20 of its own site, so the versions of one site
            // always rise while the four sites save against each other.
            for (std::uint32_t version = 2; version <= kVersions; ++version) Gathered(urls[i], version);
            --writing;
        });
    }
    for (int r = 0; r < 2; ++r) {
        threads.emplace_back([&] {
            // Each reader keeps its own list of the last version seen per site. A committed
            // version lower than that would mean a reader saw the state go backwards.
            std::vector<std::uint32_t> seen(kSites, 0);
            while (writing > 0) {
                for (int i = 0; i < kSites; ++i) {
                    const std::uint32_t version = state_->GetCurrentVersionOfSite(urls[i], false);
                    if (version < seen[i]) wentBack = true;
                    seen[i] = version;
                    // This changes the record, so the readers compete with the gathers by writing
                    // to the state too and not just by looking at it.
                    state_->MarkRequestedGather(urls[i]);
                    ++reads;
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_FALSE(wentBack);
    // Without a single read the check for versions going back would have proved nothing.
    EXPECT_GT(reads.load(), 0);

    // The file as the gathers left it, before anything else writes it.
    const std::string text = ReadText(state_->GetStateFilePath().GetSystemPath());
    for (const std::string& url : urls) {
        // The closing quote belongs to the search text: it keeps SiteID="1" from matching
        // SiteID="12".
        const std::string site = "SiteID=\"" + std::to_string(Id(url)) + "\"";
        const std::size_t at = text.find(site);
        ASSERT_NE(at, std::string::npos) << text;
        // Cut from the id to the end of its element, so that the version found below belongs to
        // this site and not to a neighbour.
        const std::string element = text.substr(at, text.find("</SiteStatus>", at) - at);
        EXPECT_NE(element.find("CommittedVersion=\"" + std::to_string(kVersions) + "\""), std::string::npos) << element;
    }
    EXPECT_EQ(Log().find("Unable to write GatherState"), std::string::npos);
    // The same versions must come back through Load, which shows that the file is not only current
    // but readable.
    Restart();
    for (const std::string& url : urls) EXPECT_EQ(state_->GetCurrentVersionOfSite(url, false), kVersions);
}

TEST_F(GatherStateTest, AStateFileWithoutExpectedVersionTakesTheCommittedOne) {
    const std::string path = state_->GetStateFilePath().GetSystemPath();
    // The state goes before its file is replaced, so the text below is what the next one loads.
    state_.reset();
    // The root is in lower case, which Load accepts, and the status is a word it doesn't know,
    // which makes the site failed but doesn't spoil the file.
    WriteText(path,
              "<gatherstatus><SiteStatus SiteID=\"41\" CommittedLocation=\"/x\" CommittedVersion=\"7\" "
              "CommittedManyVersion=\"\" UncommittedLocation=\"\" UncommittedVersion=\"0\" UncommittedManyVersion=\"\" "
              "Status=\"Sideways\" LastRequestedTime=\"Thu, 01 Jan 1970 00:00:00 +0000\">note</SiteStatus>"
              "</gatherstatus>");
    state_ = std::make_unique<GatherState>();
    state_->Initialize();
    // Asked for by id because no URL leads to it: the id map has never heard of 41.
    const SiteState site = state_->GetSiteState(41);
    EXPECT_EQ(site.expectedVersion, 7u);
    EXPECT_EQ(site.committedManyVersionCRC, ManyVersionCRC(ManyVersion()));
    EXPECT_EQ(site.statusMessage, "note (Unrecognized gather state treated as GatherError.)");
    // Id 41 stays taken although the map file never knew it.
    EXPECT_EQ(state_->GetSiteIdMap().GetOrCreateID(kSite), 42u);
}

TEST_F(GatherStateTest, AnyDamageInTheStateFileResetsEverySite) {
    const std::string path = state_->GetStateFilePath().GetSystemPath();
    const std::string site =
        "<SiteStatus SiteID=\"1\" Status=\"GatherComplete\" LastRequestedTime=\"Thu, 01 Jan 1970 "
        "00:00:00 +0000\"></SiteStatus>";
    // The four damages are an id used twice, a foreign root element, an empty LastRequestedTime
    // and a root that is never closed. The second and fourth hold a complete record, and even that
    // must not be kept.
    for (const std::string& text :
         {"<GatherStatus>" + site + site + "</GatherStatus>", "<Other>" + site + "</Other>",
          std::string("<GatherStatus><SiteStatus SiteID=\"1\" LastRequestedTime=\"\"/></GatherStatus>"),
          "<GatherStatus>" + site}) {
        state_.reset();
        WriteText(path, text);
        state_ = std::make_unique<GatherState>();
        state_->Initialize();
        EXPECT_TRUE(state_->GetSiteIDs().empty()) << text;
        EXPECT_NE(Log().find("ERROR: GatherState XML file corrupted.  Resetting all gather state."), std::string::npos);
    }
}

TEST_F(GatherStateTest, TheFirstEpochIsStoredAndTheSameOneChangesNothing) {
    Gathered(kSite, 1);
    const ZonedTime epoch = ParseZonedTime(ConstData("Sun, 01 Mar 2026 00:00:00 +0000"));
    // The first epoch is accepted from an ordinary content site, since none was stored before.
    state_->SetActionSiteEpoch(Id(kSite), epoch);
    EXPECT_TRUE(state_->GetActionSiteEpoch().Equals(epoch));
    // 01:00 at +0100 is 00:00 at +0000, so this is the instant already stored and no exception is
    // due.
    state_->SetActionSiteEpoch(Id(kSite), ParseZonedTime(ConstData("Sun, 01 Mar 2026 01:00:00 +0100")));
    EXPECT_EQ(state_->GetActionSiteEpoch(), epoch);
    // Only the master action site may bring another epoch.
    EXPECT_THROW(state_->SetActionSiteEpoch(Id(kSite), ParseZonedTime(ConstData("Mon, 02 Mar 2026 00:00:00 +0000"))),
                 InvalidActionSiteEpoch);
    // The refused epoch must not have been stored on its way to the exception.
    EXPECT_EQ(state_->GetActionSiteEpoch(), epoch);
}

TEST_F(GatherStateTest, ANewEpochRemovesTheMergedAndDistributedServerSites) {
    const std::string action = std::string(kPrefix) + "actionsite";
    const std::string ha = std::string(kPrefix) + "haSite_3_actionsite";
    const std::string opsite = std::string(kPrefix) + "opsite4";
    const std::string content = state_->GetContentLocation().GetSystemPath();
    // Creates a real folder with a file in it, because this test checks what is removed from the
    // disk and not just from the state.
    const auto folder = [&](const std::string& name) {
        WriteText(content + "/" + name + "/file", "x");
        return content + "/" + name;
    };
    // The first number in these names is the site's id in the map written below. Site 1 has two
    // folders, and its record names this one as the committed location, so the other is left over.
    const std::string kept = folder("reredurerezudave_1_2");
    const std::string old = folder("reredurerezudave_1_1");
    const std::string haFolder = folder("reredurerezudave_2_1");
    const std::string opFolder = folder("reredurerezudave_3_1");
    const std::string plain = folder("reredurerezudave_4_1");
    const std::string odd = folder("reredurerezudave_xy_1");
    const std::string many = folder("ManyDirLists_1");
    const auto record = [&](int id, const std::string& location) {
        return "<SiteStatus SiteID=\"" + std::to_string(id) + "\" CommittedLocation=\"" + location +
               "\" CommittedVersion=\"1\" Status=\"GatherComplete\" LastRequestedTime=\"Thu, 01 Jan 1970 00:00:00 "
               "+0000\"></SiteStatus>";
    };
    // Read while the state still exists; the next line destroys it.
    const std::string inbox = state_->GetStateFilePath().GetDirectory().GetSystemPath();
    state_.reset();
    // Fixes the ids in advance so that they fit the folder names: 1 is the action site, 2 the
    // haSite, 3 the opsite, 4 the content site, and 5 is the next to be given out.
    WriteText(inbox + "/vnemapfile.xml",
              "<URLtoID NextID=\"5\"><UrlToIdPair ID=\"1\">" + action + "</UrlToIdPair><UrlToIdPair ID=\"2\">" + ha +
                  "</UrlToIdPair><UrlToIdPair ID=\"3\">" + opsite + "</UrlToIdPair><UrlToIdPair ID=\"4\">" + kSite +
                  "</UrlToIdPair></URLtoID>");
    WriteText(inbox + "/GatherState.xml", "<GatherStatus ActionSiteEpoch=\"Sun, 01 Mar 2026 00:00:00 +0000\">" +
                                              record(1, kept) + record(2, haFolder) + record(3, opFolder) +
                                              record(4, plain) + "</GatherStatus>");
    Restart();
    // If the handwritten file had been rejected, the state would be empty and the absence checks
    // for sites further down would pass for the wrong reason.
    ASSERT_EQ(state_->GetSiteIDs().size(), 4u);
    // Site 1 is the master action site, so its differing epoch is accepted where the previous test
    // got an exception, and the clean-up follows from it.
    state_->SetActionSiteEpoch(1, ParseZonedTime(ConstData("Mon, 02 Mar 2026 00:00:00 +0000")));

    EXPECT_TRUE(std::filesystem::exists(kept));
    EXPECT_FALSE(std::filesystem::exists(old));  // only its committed version stays
    EXPECT_TRUE(std::filesystem::exists(plain));
    EXPECT_TRUE(std::filesystem::exists(odd));  // a name that reads as no site is passed over
    EXPECT_FALSE(std::filesystem::exists(haFolder));
    EXPECT_FALSE(std::filesystem::exists(opFolder));
    // The ManyDirLists folder goes even though it bears the number of site 1, which itself stays.
    EXPECT_FALSE(std::filesystem::exists(many));
    // The removed sites must lose their URLs in the id map as well as their records, while sites 1
    // and 4 keep the ids they had.
    EXPECT_EQ(Id(ha), 0u);
    EXPECT_EQ(Id(opsite), 0u);
    EXPECT_EQ(Id(action), 1u);
    EXPECT_EQ(Id(kSite), 4u);
    // The test never calls Save, so finding the two sites and the new epoch after this shows that
    // SetActionSiteEpoch stored them itself.
    Restart();
    EXPECT_EQ(state_->GetSiteIDs(), (std::vector<std::uint32_t>{1, 4}));
    EXPECT_TRUE(state_->GetActionSiteEpoch().Equals(ParseZonedTime(ConstData("Mon, 02 Mar 2026 00:00:00 +0000"))));
    // A new site never takes a removed site's id.
    EXPECT_EQ(state_->GetSiteIdMap().GetOrCreateID(opsite), 5u);
}

// One expected announcement: the tag appended to kPrefix and the parts go in, and the rest says
// which command comes out and which optional arguments it carries.
struct AnnouncementCase {
    const char* tag;
    ManyVersion manyVersion;
    const char* command;
    bool withManyVersion;
    bool withURLChecksum;
};

TEST(SiteAnnouncement, TheCommandFollowsTheKindOfSite) {
    // The tag decides, with its exact spelling: "ActionSite" in other case and "haSite" without a
    // number are announced as ordinary sites with GatherHash. A haSite_3 announcement leaves out
    // the many-version CRC although the site has the parts 1 and 2.
    for (const AnnouncementCase& c :
         {AnnouncementCase{"haSite_3_actionsite", ManyVersion{1, 2}, "GatherHASite", false, true},
          AnnouncementCase{"actionsite", ManyVersion(), "GatherAction", false, false},
          AnnouncementCase{"actionsite", ManyVersion{5}, "GatherAction", true, false},
          AnnouncementCase{"ActionSite", ManyVersion(), "GatherHash", false, true},
          AnnouncementCase{"haSite", ManyVersion{2}, "GatherHash", true, true}}) {
        const std::string url = std::string(kPrefix) + c.tag;
        const LocalClientNotification n = MakeSiteAnnouncement(url, 9, c.manyVersion);
        EXPECT_EQ(n.command, c.command) << c.tag;
        EXPECT_EQ(n.argument.value_or(0), 9u);
        EXPECT_EQ(n.argument1MV.has_value(), c.withManyVersion) << c.tag;
        // The optional may be read only where it is expected to be set; the check before it
        // already covers the cases where it must be absent.
        if (c.withManyVersion) {
            EXPECT_EQ(*n.argument1MV, ManyVersionCRC(c.manyVersion));
        }
        EXPECT_EQ(n.argument2.has_value(), c.withURLChecksum) << c.tag;
        if (c.withURLChecksum) {
            // The checksum is taken over the full URL, prefix included, and not over the tag
            // alone.
            EXPECT_EQ(*n.argument2, ChecksumReceiver::Compute(ConstData(url)));
        }
        EXPECT_EQ(n.computerID, 0u);
    }
}

}  // namespace
