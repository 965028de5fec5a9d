/*
 * Runs the activity form's checks, its storing and the activity pages against a reporting
 * database, a temporary archive on disk and a clock that stands still. Most tests put activities
 * straight into the store and run files straight onto the disk, log a user in, then send a query
 * string through the page dispatcher and search the output text. The rest call the form's
 * functions directly. Login, database and output buffer are shared within a test, so the order of
 * logins and requests matters. Refusals are mostly checked twice: by the sentence shown and by the
 * store or disk being unchanged.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "WebReports/Base/Configuration/ConfigurationTestSupport.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/ReportProgress/ColumnSorting.h"
#include "WebReports/Base/Request/Cookies.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Data/Context/NoSessionsGlobalState.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/ReportingDatabaseTestSupport.h"
#include "WebReports/Data/Db/VNTReporting/ScheduledActivityStore.h"
#include "WebReports/Data/Db/VNTReporting/StoredReportStore.h"
#include "WebReports/Data/SavedReports/WebReport.h"
#include "WebReports/Data/ScheduledActivities/WebReportsArchiveFileLocation.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/PDFMaker/PDFMakerTokens.h"
#include "WebReports/Pages/ActivityPages/ActivityDescription.h"
#include "WebReports/Pages/ActivityPages/ActivityEmailSeams.h"
#include "WebReports/Pages/ActivityPages/ActivityFormInternal.h"
#include "WebReports/Pages/ActivityPages/ActivityPages.h"
#include "WebReports/Pages/ActivityPages/ArchivePages.h"
#include "WebReports/Web/FormTokens/FormTokensInternal.h"
#include "WebReports/Web/Html/MemoryClientWriter.h"
#include "WebReports/Web/Html/SandboxedFrame.h"
#include "WebReports/Web/Html/SandboxedFrameInternal.h"
#include "WebReports/Web/Html/SandboxedFrameTestSupport.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/RowWriters.h"
#include "WebReports/Web/Router/Dispatch.h"

namespace {

// As a date this is 2008-01-10 21:20 UTC. Start times are written relative to it, so an activity
// at kNow + 60 is still to come and one that ended at kNow - 10 has expired.
constexpr std::int32_t kNow = 1200000000;

// Googletest builds a new object of this class for each test, so activities, folders and logins do
// not pass from one test to the next. What a test installs through a free function, such as the
// e-mail seams, is not a member and has to be reset by that test.
class ActivityPagesTest : public ReportingDatabaseTest {
protected:
    // Leaves ann logged in as an ordinary user, with bob as the other user and root as the
    // administrator. The two folders exist but are empty, and the page handlers are installed,
    // which the dispatcher needs before the first call of Page.
    void SetUp() override {
        CreateWebReportsSettingsKeys("127.0.0.1");
        WebReportsConfiguration& configuration = WebReportsConfiguration::Instance();
        configuration.Reload();
        // The archive and program paths are set after the reload, and both point into the
        // temporary folder, so that a test deletes and lists nothing outside it.
        configuration.SetReportsValue("ArchivePath", archive_);
        configuration.SetReportsValue("ExePath", programs_);
        std::filesystem::create_directories(archive_);
        std::filesystem::create_directories(programs_);
        InstallActivityPages();
        database_.AddUser("ann", "no login", false);
        database_.AddUser("bob", "no login", false);
        database_.AddUser("root", "no login", true);
        LogIn("ann", false);
    }
    // Changes the user and the context's session together, because a dispatched page is given
    // both. The administrator right comes from the argument, not from the account added in SetUp,
    // so the caller must pass true for root.
    void LogIn(const std::string& name, bool administrator) {
        user_ = WebReportsUser::ForNameAndAdmin(name, administrator);
        context_.SetUser(name, "session of " + name);
    }
    // The page a request gets: posted with the login's form token, posted
    // without one, or by a link.
    enum class Sent { WithToken, WithoutToken, ByLink };
    // Runs one request through the dispatcher as the current login and returns all that was
    // written, headers included. The result is a reference into the shared client, which the next
    // call clears; a test that needs the text longer copies it into a string.
    const std::string& Page(const std::string& query, Sent sent = Sent::ByLink) {
        URLParameters parameters;
        parameters.ParseQueryString(query);
        // Set for each request, also to the empty text, since the context outlives the request and
        // would otherwise keep the token of an earlier one. The token is made from the context, so
        // LogIn has to come before Page.
        context_.SetPostedFormToken(sent == Sent::WithToken ? GetFormToken(context_) : std::string());
        CookieJar cookies;
        client_.Clear();
        WebReportsHTML writer(client_);
        DispatchPage(writer, context_, parameters, user_, cookies, false);
        return client_.Output();
    }
    // Puts an activity into the store without the form's checks, which lets a test build states
    // that the form would refuse. It starts a minute after the clock's time, has no end and does
    // not repeat. With a folder name it archives as HTML, but the folder itself is not made on
    // disk.
    std::int32_t Add(const std::string& creator, const std::string& folder) {
        ScheduledActivity activity(creator, ScheduledActivity::kOverview, "", kNow + 60, 0, false);
        if (!folder.empty()) {
            activity.SetArchiveOutput(true);
            activity.SetArchiveFolder(folder);
            activity.SetFormat("HTML");
        }
        Store().AddActivity(activity);
        // The number is read only after the store has taken the activity in.
        return activity.GetID();
    }
    // Makes a run on disk only: archive folder, then run folder, then one file. No activity is
    // recorded, so a test that wants the run to belong to somebody also calls Add with the same
    // folder name.
    void MakeRun(const std::string& folder, const std::string& run, const std::string& file, const std::string& text) {
        std::filesystem::create_directories(archive_ + "/" + folder + "/" + run);
        // The unnamed stream is destroyed at the end of the statement, which closes the file, so
        // that a page read next finds the whole text.
        std::ofstream(archive_ + "/" + folder + "/" + run + "/" + file) << text;
    }
    ScheduledActivityStore& Store() { return database_.GetScheduledActivityStore(); }

    TemporaryInstallationRoot root_;
    // Members are built in the order they are declared. The two paths below need this folder's
    // path, the installed clock needs the clock, and the context needs the global state, so these
    // lines cannot be reordered freely.
    test_support::TemporaryFolder temporary_{"vnt-activity-pages"};
    const std::string archive_ = temporary_.Path() + "/archive";
    const std::string programs_ = temporary_.Path() + "/programs";
    // No test moves this clock, so texts that hold the current time can be compared exactly.
    ManualReportsClock clock_{kNow};
    ScopedReportsClock installed_{clock_};
    // Stands for a server without sessions, and also keeps the background error that the test of
    // the errors page sets and clears.
    NoSessionsGlobalState global_;
    WebReportsDataContext context_{global_, &database_};
    WebReportsUser user_;
    MemoryClientWriter client_;
};

bool Contains(const std::string& page, const std::string& text) { return page.find(text) != std::string::npos; }

}  // namespace

// Calls the conversion and schedule checks directly, without a page or a store, to fix their
// limits.
TEST_F(ActivityPagesTest, FormTimesAndIntervals) {
    // The two flags are separate results: given is what ReadFormTime returns, while valid means
    // that the seconds came out as something other than 0.
    struct TimeCase {
        const char* query;
        bool given;
        bool valid;
    };
    // The third case fails because 2007 has no 29 February. In the fourth a month and a day are
    // there but the rest is -1, which counts as a time given and not valid. The last one lies past
    // 2147483647 seconds, reached on 2038-01-19 at 03:14:07 UTC, in whatever time zone the test
    // runs.
    const TimeCase times[] = {
        {"", false, false},
        {"M=2&D=29&Y=2008&H=10&N=30", true, true},
        {"M=2&D=29&Y=2007&H=10&N=30", true, false},  // no leap year
        {"M=3&D=1&Y=-1&H=-1&N=-1", true, false},     // given in part
        {"M=1&D=20&Y=2038&H=0&N=0", true, false},    // beyond the record's seconds
    };
    for (const TimeCase& c : times) {
        URLParameters parameters;
        parameters.ParseQueryString(c.query);
        // Starts at a value the function would not leave by chance. The first case expects 0 here
        // too, so the function has to write the output even when it returns false for no time
        // given.
        std::int32_t seconds = -7;
        EXPECT_EQ(ReadFormTime(parameters, "M", "D", "Y", "H", "N", seconds), c.given) << c.query;
        EXPECT_EQ(seconds != 0, c.valid) << c.query;
        EXPECT_FALSE(parameters.HasParameter("M"));  // taken out
    }
    // 730 times 86400 is 63072000, the longest interval that the schedule check below accepts in
    // whole days.
    EXPECT_EQ(IntervalToSeconds(730, "Days"), 63072000);
    EXPECT_EQ(IntervalToSeconds(2, "Hours"), 7200);
    // A unit is matched as a whole word against the localized names, so a word of another language
    // gives 0, which the schedule check refuses as an interval.
    EXPECT_EQ(IntervalToSeconds(5, "Tage"), 0);
    // The product would be 8640000000, while 32 signed bits end at 2147483647. Without the check
    // for this the value would wrap into some other interval.
    EXPECT_EQ(IntervalToSeconds(100000, "Days"), 0);  // beyond 32 bits: no interval
    EXPECT_EQ(CheckActivitySchedule("Interval", IntervalToSeconds(730, "Days"), kNow, false, 0), "");
    // One day more than the limit, 63158400 seconds, is refused, and so is 0 on the next line. The
    // checks compare with the empty text because an empty message means that the check passed.
    EXPECT_NE(CheckActivitySchedule("Interval", IntervalToSeconds(731, "Days"), kNow, false, 0), "");
    EXPECT_NE(CheckActivitySchedule("Interval", IntervalToSeconds(0, "Minutes"), kNow, false, 0), "");
    // An interval of 0 is no fault for an activity that runs once; the interval counts only for
    // the repeating kind.
    EXPECT_EQ(CheckActivitySchedule("Once", 0, kNow, false, 0), "");
    // A start of 0 is what ReadFormTime leaves for a time that is not valid, so the two functions
    // fit together: the reader marks the time and this check gives the sentence.
    EXPECT_EQ(CheckActivitySchedule("Once", 0, 0, false, 0), "The start time is not valid.");
    // An end of 0 is refused only because the flag says that an end was given. Two lines up the
    // same 0 passes, since there it means no end.
    EXPECT_EQ(CheckActivitySchedule("Once", 0, kNow, true, 0), "The end time is not valid.");
    // An end one second before the start is refused, and an end equal to the start, checked next,
    // is accepted.
    EXPECT_EQ(CheckActivitySchedule("Once", 0, kNow, true, kNow - 1),
              "The start time must be prior to the expiration time.");
    EXPECT_EQ(CheckActivitySchedule("Once", 0, kNow, true, kNow), "");
    // The largest unit that divides without a rest wins: 7200 is 2 hours rather than 120 minutes,
    // and 86400 is 1 day rather than 24 hours. 90 seconds is no whole number of minutes, so it has
    // no form.
    for (const auto& [seconds, count, unit] : std::vector<std::tuple<std::int32_t, std::int32_t, std::string>>{
             {90, 0, ""}, {7200, 2, "Hours"}, {86400, 1, "Days"}, {120, 2, "Minutes"}}) {
        // Set anew for each case, because the function leaves both outputs alone when no unit
        // fits. For 90 the test therefore sees the 0 and the empty text given here.
        std::int32_t gotCount = 0;
        std::string gotUnit;
        SecondsToInterval(seconds, gotCount, gotUnit);
        EXPECT_EQ(gotCount, count) << seconds;
        EXPECT_EQ(gotUnit, unit) << seconds;
    }
}

// Follows the folder checks from the bare name to the settings and then to the choice of outputs,
// where the order of the checks decides which sentence the user gets.
TEST_F(ActivityPagesTest, ArchiveFolderNamesAndTheirChecks) {
    // Two dots are refused anywhere in the name, not only as a whole path step, and a space or tab
    // is refused only at the front.
    for (const char* bad : {"", "a:b", "x..y", " lead", "\tlead", "a/b", "a\\b", "q?", "<x>", "p|q", "\"q\""})
        EXPECT_FALSE(IsValidArchiveFolderName(bad)) << bad;
    // The counterparts to the refused names: a single dot, a space at the end and an apostrophe
    // are all accepted.
    for (const char* good : {"a.b", "trail ", "Weekly", "Ann's reports"})
        EXPECT_TRUE(IsValidArchiveFolderName(good)) << good;
    std::filesystem::create_directories(archive_ + "/Taken");
    EXPECT_TRUE(ArchiveFolderExists("Taken"));
    // With number -1 the activity is new, so a folder already on disk cannot be its own. The same
    // name passes on the next line for activity 4; whether the folder really is that activity's is
    // left to CheckArchiveFolderIsOwn.
    EXPECT_EQ(CheckArchiveSettings(true, "Taken", -1, false, "", 0, 0, 0), "Folder already exists.");
    EXPECT_EQ(CheckArchiveSettings(true, "Taken", 4, false, "", 0, 0, 0), "");  // an existing activity's own
    // The limit from both sides: 127 characters pass and 128 do not.
    EXPECT_EQ(CheckArchiveSettings(true, std::string(127, 'a'), -1, false, "", 0, 0, 0), "");
    EXPECT_EQ(CheckArchiveSettings(true, std::string(128, 'a'), -1, false, "", 0, 0, 0),
              "Folder name must be less than 128 characters.");
    // The last three arguments are time, space and count, and only the one named by the kind is
    // looked at. Here time and space are 0 and pass unnoticed, while the count of -1 gives the
    // message.
    EXPECT_EQ(CheckArchiveSettings(true, "N", -1, true, "count", 0, 0, -1), "Limiting entries must be larger than 0");
    // The reverse case: space and count are fine, but the kind is time and its value is 0.
    EXPECT_EQ(CheckArchiveSettings(true, "N", -1, true, "time", 0, 5, 5), "Limiting time must be larger than 0");
    // A kind that is none of the known ones has no value to check, so three zeros pass.
    EXPECT_EQ(CheckArchiveSettings(true, "N", -1, true, "other", 0, 0, 0), "");
    // Both are outputs of the check as well as inputs, which is why they are variables and not
    // literals in the calls below.
    std::string emailText;
    std::vector<std::string> addresses;
    // The outputs are checked in this order: at least one chosen, then a folder name that is not
    // blank, then one that is valid. Each call gets one step further than the one before.
    EXPECT_EQ(CheckActivityActions(false, false, false, "", emailText, addresses),
              "Select at least one option to run.");
    EXPECT_EQ(CheckActivityActions(false, true, false, "", emailText, addresses), "Folder name cannot be blank.");
    EXPECT_EQ(CheckActivityActions(false, true, false, "a:b", emailText, addresses), "Folder name is invalid.");
    // Without the e-mail code no activity can mail.
    const std::string noMail = CheckActivityActions(true, true, false, "a:b", emailText, addresses);
    // The folder name in this call is invalid too, yet the sentence is about the e-mail options,
    // so the mail check comes before the folder check.
    EXPECT_NE(noMail.find("email options"), std::string::npos);

    // As the editor pages show a check's sentence: text escaped, the
    // mail-server sentence with its link.
    MemoryClientWriter client;
    WebReportsHTML writer(client);
    // Only the mail-server sentence may carry markup, and it has to be passed on exactly as the
    // check returned it to be recognized. The plain text below it shows that markup in other
    // messages is escaped.
    EXPECT_NE(ActivityErrorHtml(writer, noMail).Markup().find("<a href=\"/webreports?page=EmailOptions\">"),
              std::string::npos);
    EXPECT_EQ(ActivityErrorHtml(writer, "<b>a</b> & b").Markup(), "&lt;b&gt;a&lt;/b&gt; &amp; b");
}

// A custom program is accepted by its bare name in the configured folder. The test tries the ways
// by which a name could reach a file elsewhere.
TEST_F(ActivityPagesTest, CustomProgramsOnlyFromTheProgramFolder) {
    // The file is created without execute permission and is still accepted, so the check asks
    // about the place of the program and not about its permissions.
    std::ofstream(programs_ + "/report-tool") << "#!/bin/sh\n";
    // Lies beside the program folder, so it exists and the two refusals that lead to it cannot be
    // put down to a missing file.
    std::ofstream(temporary_.Path() + "/outside-tool") << "#!/bin/sh\n";
    std::filesystem::create_symlink(temporary_.Path() + "/outside-tool", programs_ + "/linked-tool");
    EXPECT_EQ(CheckCustomExecutable("report-tool"), "");
    EXPECT_EQ(CheckCustomExecutable(""), "No executable selected for customized action.");
    // The letters' case has to match the file's name exactly, also on a file system that would
    // open the file either way.
    EXPECT_EQ(CheckCustomExecutable("Report-Tool"), "The given custom executable could not be found.");
    EXPECT_EQ(CheckCustomExecutable("../outside-tool"), "The given custom executable could not be found.");
    // The link is an entry of the folder, so its name is found, but its target lies outside. It is
    // refused at a later step than the climb above, and with a different sentence.
    EXPECT_EQ(CheckCustomExecutable("linked-tool"), "Could not find executable for customized action.");
}

// Goes full circle: form to activity, activity back to fields, fields to the same activity again.
// A field that is written under one name and read under another would show up here as a lost
// option.
TEST_F(ActivityPagesTest, TheCreateFormIsStoredAndComesBackAsItsFields) {
    URLParameters form;
    // The five end fields are all -1, the form's way of saying no end, and are expected back as an
    // end time of 0. In the folder name %27 is an apostrophe and the plus sign a space.
    form.ParseQueryString(
        "ScheduleStartMon=1&ScheduleStartDay=11&ScheduleStartYear=2008&ScheduleStartHour=9&ScheduleStartMin=5"
        "&ScheduleEndMon=-1&ScheduleEndDay=-1&ScheduleEndYear=-1&ScheduleEndHour=-1&ScheduleEndMin=-1"
        "&runEvery=Interval&ScheduleInterval=2&ScheduleIntervalUnit=Hours&ScheduleType=Overview&ArchiveFormat=CSV"
        "&ScheduleArchive=1&ArchiveFolder=Ann%27s+overview&limitArchive=1&limitArchiveType=count"
        "&LimitArchiveCount=4&onlyOnChange=1&relevanceOn=1&relevanceText=exists+true&runWhenAnswer=changetrue"
        "&ActivityIsDisabled=1");
    std::string error;
    // An assertion rather than an expectation, since all that follows reads the stored activity.
    ASSERT_TRUE(SaveActivityFromForm(context_, user_, form, -1, error)) << error;
    EXPECT_EQ(form.Count(), 0u) << form.ToQueryString();  // every field was taken
    // The database is new for this test, so its first activity has number 1.
    const ScheduledActivity stored = Store().GetActivity(1);
    EXPECT_EQ(stored.GetUsername(), "ann");
    // 2 times 3600 seconds, from the count and the unit, which are two separate fields of the
    // form.
    EXPECT_EQ(stored.GetScheduleInterval(), 7200);
    EXPECT_EQ(stored.GetFormat(), "CSV");
    EXPECT_EQ(stored.GetArchiveFolder(), "Ann's overview");
    EXPECT_EQ(stored.GetLimitArchiveCount(), 4);
    // The form's word changetrue is stored as the number 2.
    EXPECT_EQ(stored.GetRunWhenRelevance(), 2);
    EXPECT_TRUE(stored.IsDisabled());
    EXPECT_TRUE(stored.GetActOnChange());
    EXPECT_EQ(stored.GetEndTime(), 0);

    // The fields of the activity save it again unchanged (under its number).
    URLParameters filled;
    // Writes into empty parameters, so whatever the save below finds there came from the activity.
    // The stored 7200 seconds have to come back as 2 and Hours.
    FillFormFromActivity(stored, filled);
    EXPECT_EQ(filled.GetValueOrEmpty("ScheduleIntervalUnit"), "Hours");
    EXPECT_EQ(filled.GetValueOrEmpty("ScheduleInterval"), "2");
    // An activity without an end gets no end fields at all, and the save reads absent fields like
    // fields of -1.
    EXPECT_FALSE(filled.HasParameter("ScheduleEndMon"));
    // The number 1 makes this an edit of the stored activity instead of a new one, and its archive
    // folder is accepted because the activity already had it.
    ASSERT_TRUE(SaveActivityFromForm(context_, user_, filled, 1, error)) << error;
    const ScheduledActivity again = Store().GetActivity(1);
    // Compares the options as a whole, so one that got lost or was added on the way back is
    // noticed without being named here.
    EXPECT_EQ(again.GetOptions(), stored.GetOptions());
    EXPECT_EQ(again.GetStartTime(), stored.GetStartTime());
    EXPECT_TRUE(again.IsDisabled());

    // Another user may not change it; the form's checks stop at the first.
    LogIn("bob", false);
    URLParameters takeover;
    FillFormFromActivity(stored, takeover);
    // Bob sends fields that pass for ann, so the refusal can only come from whose activity it is.
    // The next line makes sure that he did not become its creator.
    EXPECT_FALSE(SaveActivityFromForm(context_, user_, takeover, 1, error));
    EXPECT_EQ(Store().GetActivity(1).GetUsername(), "ann");
    URLParameters report;
    // A new activity, so ownership plays no part. The form names no report and its folder name a:b
    // is invalid; the message is the folder's.
    report.ParseQueryString(
        "ScheduleStartMon=1&ScheduleStartDay=11&ScheduleStartYear=2008&ScheduleStartHour=9"
        "&ScheduleStartMin=5&runEvery=Once&ScheduleType=Stored+Report&ScheduleArchive=1"
        "&ArchiveFolder=a%3Ab");
    EXPECT_FALSE(SaveActivityFromForm(context_, user_, report, -1, error));
    EXPECT_EQ(error, "Folder name is invalid.");
}

// Sends several edits one after the other to the same two activities. Each one relies on what the
// earlier ones left, so their order is part of the test.
TEST_F(ActivityPagesTest, EditingSeveralChangesOnlyTheTickedParts) {
    const std::int32_t first = Add("ann", "F1");
    ScheduledActivity repeating = Store().GetActivity(first);
    // Makes the first activity repeat every hour, so that changing it to run once has something to
    // change; the second does not repeat.
    repeating.SetScheduleInterval(3600);
    Store().UpdateActivity(repeating);
    const std::int32_t second = Add("ann", "F2");
    std::string error;
    URLParameters nothing;
    // With no edit box ticked nothing is applied, and that counts as success and not as an error.
    EXPECT_TRUE(ApplyActivityEdits(context_, user_, nothing, {first, second}, error));
    URLParameters once;
    // Two boxes are ticked. The first activity shows the effect of the schedule, the second that
    // of the relevance, so both parts reached the list's members.
    once.ParseQueryString(
        "editRunEvery=1&runEvery=Once&editRelevance=1&relevanceOn=1&relevanceText=x&runWhenAnswer=change");
    EXPECT_TRUE(ApplyActivityEdits(context_, user_, once, {first, second}, error)) << error;
    EXPECT_EQ(Store().GetActivity(first).GetScheduleInterval(), 0);
    // Changing to a single run puts the next attempt at the start time, which Add set a minute
    // after the clock's time.
    EXPECT_EQ(Store().GetActivity(first).GetNextAttempt(), kNow + 60);
    EXPECT_EQ(Store().GetActivity(second).GetOption("Relevance"), "x");
    // RelevanceOn stays on: a new text is not applied.
    URLParameters newText;
    // The box is ticked and a new text is sent, but the activity already has a relevance, so the
    // old text x is expected to stay.
    newText.ParseQueryString("editRelevance=1&relevanceOn=1&relevanceText=y");
    EXPECT_TRUE(ApplyActivityEdits(context_, user_, newText, {second}, error));
    EXPECT_EQ(Store().GetActivity(second).GetOption("Relevance"), "x");
    URLParameters refresh;
    refresh.ParseQueryString("editRunEvery=1&runEvery=Refresh");
    EXPECT_TRUE(ApplyActivityEdits(context_, user_, refresh, {first}, error));
    // Refresh makes the activity run on a change instead of at a time, which is why its next
    // attempt becomes 0.
    EXPECT_TRUE(Store().GetActivity(first).IsRunOnChange());
    EXPECT_EQ(Store().GetActivity(first).GetNextAttempt(), 0);
    URLParameters badStart;
    // The five fields are all there, but 30 February is no date, so the reader gives 0 and the
    // check refuses it. An edit box ticked for the start uses the same check as the single form.
    badStart.ParseQueryString(
        "editStartTime=1&ScheduleStartMon=2&ScheduleStartDay=30&ScheduleStartYear=2008"
        "&ScheduleStartHour=1&ScheduleStartMin=1");
    EXPECT_FALSE(ApplyActivityEdits(context_, user_, badStart, {first}, error));
    EXPECT_EQ(error, "The start time is not valid.");
    // Another user's activities are refused whole.
    const std::int32_t bobs = Add("bob", "");
    URLParameters format;
    format.ParseQueryString("editFormat=1&ArchiveFormat=PDF");
    // Ann's own activity stands first in the list. It still keeps its format, which shows that
    // ownership is checked for the whole list before the first one is written.
    EXPECT_FALSE(ApplyActivityEdits(context_, user_, format, {first, bobs}, error));
    EXPECT_NE(Store().GetActivity(first).GetFormat(), "PDF");
}

// An activity's archive folder is its own at every save: no other user's
// activity, and no folder on disk it did not have, may become it; a run
// folder that two users' activities share is nobody's to read.
TEST_F(ActivityPagesTest, AnArchiveFolderBelongsToItsActivity) {
    // Neither this folder nor Quiet is made on disk at first, so what the checks below say about
    // them comes from the store alone.
    const std::int32_t bobs = Add("bob", "Bob's weekly");
    const std::int32_t anns = Add("ann", "Ann's");
    const std::int32_t quiet = Add("bob", "Quiet");
    ScheduledActivity off = Store().GetActivity(quiet);
    // The activity keeps its folder name but no longer archives, so it has no claim to the folder
    // any more.
    off.SetArchiveOutput(false);
    Store().UpdateActivity(off);
    // A folder that no activity names, against one that both exists and is ann's own. The check
    // has to tell these two apart although both are on disk.
    std::filesystem::create_directories(archive_ + "/Orphan");
    std::filesystem::create_directories(archive_ + "/Ann's");
    // A number of -1 stands for a new activity, and an empty message means that the folder is
    // accepted.
    struct Case {
        const char* folder;
        std::int32_t number;
        const char* message;
    };
    for (const Case& c :
         {Case{"Bob's weekly", -1, "Folder already exists."}, Case{"Bob's weekly", anns, "Folder already exists."},
          Case{"Bob's weekly", bobs, ""}, Case{"Ann's", anns, ""}, Case{"Orphan", anns, "Folder already exists."},
          Case{"Quiet", anns, ""}, Case{"New one", anns, ""}})
        EXPECT_EQ(CheckArchiveFolderIsOwn(Store(), c.folder, c.number), c.message) << c.folder << " for " << c.number;

    // Saving the edit form of her own activity with bob's folder is refused.
    URLParameters takeover;
    // Fills the form from ann's activity and changes a single field, so that nothing but the
    // folder can be the reason for the refusal.
    FillFormFromActivity(Store().GetActivity(anns), takeover);
    // A parameter name can hold more than one value, so the old folder is removed before the new
    // one is added.
    takeover.Remove("ArchiveFolder");
    takeover.AddValue("ArchiveFolder", "Bob's weekly");
    std::string error;
    EXPECT_FALSE(SaveActivityFromForm(context_, user_, takeover, anns, error));
    EXPECT_EQ(error, "Folder already exists.");
    EXPECT_EQ(Store().GetActivity(anns).GetArchiveFolder(), "Ann's");

    // Runs of a folder that ann's and bob's activities both archive into
    // (stored before folders were checked) are refused to both.
    ScheduledActivity shared = Store().GetActivity(anns);
    // Updating the store directly goes around the form's check, which is how the test gets two
    // activities with one folder.
    shared.SetArchiveFolder("Bob's weekly");
    Store().UpdateActivity(shared);
    MakeRun("Bob's weekly", "1200000000", "archive.html", "<p>bob's computers</p>");
    // The subfolder is written with a backslash between the folder and the run, sent as %5C,
    // whatever the separator of the system is.
    const std::string run = "page=ArchiveFile&ArchiveSubDir=Bob%27s%20weekly%5C1200000000&ArchiveFile=archive.html";
    // Ann is refused although her activity names the folder, and bob, next, although it was his
    // first: the page cannot tell whose run it is. Only the administrator, who may see both, gets
    // the content.
    EXPECT_FALSE(Contains(Page(run), "bob's computers"));
    LogIn("bob", false);
    EXPECT_FALSE(Contains(Page(run), "bob's computers"));
    LogIn("root", true);
    EXPECT_TRUE(Contains(Page(run), "bob's computers"));
}

// A sender or subject with a line break never reaches a run: refused when
// the activity is saved, also through the edit-several form, whose list
// names only the user's own activities.
TEST_F(ActivityPagesTest, MailHeadersWithLineBreaksAreRefusedWhenSaved) {
    // Installs a simple address check in place of the real mail code: the whole text is one
    // address, and it passes when it holds an at sign. The other two seams stay empty because the
    // test saves activities but does not send mail.
    InstallActivityEmailSeams(
        [](std::string& text, std::vector<std::string>& addresses) {
            addresses = {text};
            return text.find('@') != std::string::npos;
        },
        nullptr, nullptr);
    // With an address check and a server in place the form gets past the checks for mail options,
    // so that the sentence about line breaks can be the first to fail.
    WebReportsConfiguration::Instance().SetReportsValue("EmailServer", "127.0.0.1:2525");
    const std::string form =
        "ScheduleStartMon=1&ScheduleStartDay=11&ScheduleStartYear=2008&ScheduleStartHour=9&ScheduleStartMin=5"
        "&runEvery=Once&ScheduleType=Overview&ScheduleEmail=1&EmailText=ann%40example.com";
    // The subject holds a carriage return and a line feed, the sender only a line feed. Either
    // would start a new header line, here one that adds a recipient, so a line feed alone has to
    // be enough for the refusal.
    for (const char* header : {"&EmailSubject=Weekly%0d%0aBcc%3a%20eve%40example.net", "&EmailFrom=ann%0aBcc%3a%20x"}) {
        URLParameters parameters;
        parameters.ParseQueryString(form + std::string(header));
        std::string error;
        EXPECT_FALSE(SaveActivityFromForm(context_, user_, parameters, -1, error)) << header;
        EXPECT_EQ(error, "E-mail headers cannot hold line breaks.") << header;
    }
    // Looks at the store as well as the message: neither refused form left an activity behind.
    EXPECT_TRUE(Store().EnumerateActivities("", false).empty());
    const std::int32_t anns = Add("ann", "");
    URLParameters several;
    // The same fault through the other form, which writes to existing activities. The activity had
    // no e-mail output before, and the last check shows that the refused edit did not switch it
    // on.
    several.ParseQueryString("editEmail=1&ScheduleEmail=1&EmailText=ann%40example.com&EmailFrom=a%0d%0aBcc%3a%20x");
    std::string error;
    EXPECT_FALSE(ApplyActivityEdits(context_, user_, several, {anns}, error));
    EXPECT_EQ(error, "E-mail headers cannot hold line breaks.");
    EXPECT_FALSE(Store().GetActivity(anns).HasEmailOutput());

    // The identifier itself contains the owner and the report's name, so merely listing this
    // activity would tell ann the name of bob's report.
    ScheduledActivity named("bob", ScheduledActivity::kStoredReport, "bob/Bob's secret report/0", kNow + 60, 0, false);
    Store().AddActivity(named);
    // A list of activities is sent as numbers that are each followed by a hyphen, as in 1-2-.
    const std::string page = Page("page=EditScheduledActivity&ActivityID=" + std::to_string(anns) + "-" +
                                  std::to_string(named.GetID()) + "-");
    // The form for several activities still opens, but its list holds ann's activity and leaves
    // bob's out without naming it.
    EXPECT_TRUE(Contains(page, "Editing activities: ")) << page;
    EXPECT_TRUE(Contains(page, "<li>" + std::to_string(anns) + " - ")) << page;
    EXPECT_FALSE(Contains(page, "<li>" + std::to_string(named.GetID()) + " - ")) << page;
    EXPECT_FALSE(Contains(page, "secret"));
    // The seams are shared by the whole process. Left in place, they would change the test that
    // expects the mail sentence when no mail code is installed.
    InstallActivityEmailSeams(nullptr, nullptr, nullptr);
}

// Works on one activity of ann's and one of bob's from listing to deletion, and ends with the
// administrator's view of what is left.
TEST_F(ActivityPagesTest, TheListShowsTheUsersOwnAndChangesOnlyWithTheFormToken) {
    const std::int32_t anns = Add("ann", "AnnFolder");
    const std::int32_t bobs = Add("bob", "BobFolder");
    MakeRun("AnnFolder", "1200000001", "archive.html", "x");
    // The last-run file lies at a place derived from the activity's number and not in its archive
    // folder, so the deletion has to remove it separately.
    std::ofstream(GetLastRunFileLocation(anns).GetSystemPath()) << "last";
    std::string page = Page("page=ScheduledActivity");
    // The number is looked for as the value of an input, because that is how the list offers an
    // activity for selection.
    EXPECT_TRUE(Contains(page, "value=\"" + std::to_string(anns) + "\"")) << page;
    EXPECT_FALSE(Contains(page, "value=\"" + std::to_string(bobs) + "\""));
    EXPECT_TRUE(Contains(page, "submitOptionForm( this.ActivityID, 'ScheduledID' )"));
    EXPECT_TRUE(Contains(page, "name=\"FormToken\""));
    // The number lacks its closing hyphen and so counts as no selection. The request has a token,
    // so the page gets as far as reading the list.
    EXPECT_TRUE(Contains(Page("page=ScheduledActivity&OnDelete=1&ActivityID=" + std::to_string(anns), Sent::WithToken),
                         "No activities were selected."));

    // A forged delete (no token, or a link) changes nothing.
    Page("page=ScheduledActivity&OnDelete=1&ActivityID=" + std::to_string(anns) + "-", Sent::WithoutToken);
    Page("page=ScheduledActivity&OnDelete=1&ActivityID=" + std::to_string(anns) + "-", Sent::ByLink);
    // Both requests above were well formed and named ann's own activity, so only the missing token
    // can have stopped them.
    EXPECT_TRUE(Store().HasActivity(anns));
    // Another user's activity is refused.
    page = Page("page=ScheduledActivity&OnDisable=1&ActivityID=" + std::to_string(bobs) + "-", Sent::WithToken);
    // Here the token is right and the activity is wrong, which shows that the token does not stand
    // in for the check of the owner.
    EXPECT_TRUE(Contains(page, "You may change only your own scheduled activities."));
    EXPECT_FALSE(Store().GetActivity(bobs).IsDisabled());
    // Disable and enable together disable.
    Page("page=ScheduledActivity&OnDisable=1&OnEnable=1&ActivityID=" + std::to_string(anns) + "-", Sent::WithToken);
    // With both buttons in one request the result must not depend on the order of the parameters;
    // disabling wins.
    EXPECT_TRUE(Store().GetActivity(anns).IsDisabled());
    // A disabled activity is set in italics in the list.
    EXPECT_TRUE(Contains(Page("page=ScheduledActivity"), "<i>"));
    // Deleting removes the archive folder and the last-run file.
    Page("page=ScheduledActivity&OnDelete=1&ActivityID=" + std::to_string(anns) + "-99-", Sent::WithToken);
    // The list also named activity 99, which does not exist. The unknown number is expected not to
    // keep the other one from being deleted.
    EXPECT_FALSE(Store().HasActivity(anns));
    EXPECT_FALSE(std::filesystem::exists(archive_ + "/AnnFolder"));
    EXPECT_FALSE(std::filesystem::exists(GetLastRunFileLocation(anns).GetSystemPath()));
    // An administrator sees every activity, and an activity's archive
    // folder as the system's path.
    LogIn("root", true);
    EXPECT_TRUE(Contains(Page("page=ScheduledActivity"), "value=\"" + std::to_string(bobs) + "\""));
    const std::string single = Page("page=SingleScheduledActivity&ScheduledID=" + std::to_string(bobs));
    // The path is shown with the system's separator, while requests and links name the run with a
    // backslash. The second check makes sure that the two forms are not mixed.
    EXPECT_TRUE(Contains(single, archive_ + "/BobFolder")) << single;
    EXPECT_FALSE(Contains(single, "\\BobFolder")) << single;
}

// Sorts a list directly, without a page, by the time of the next run.
TEST_F(ActivityPagesTest, TheActivityListSortsByItsColumns) {
    // Stored first and with the earliest start, but its end lies ten seconds before the clock's
    // time. Sorted by time alone it would come first.
    ScheduledActivity expired("ann", ScheduledActivity::kAlert, "", kNow - 100, kNow - 10, false);
    Store().AddActivity(expired);
    const std::int32_t later = Add("ann", "");
    ScheduledActivity sooner("ann", ScheduledActivity::kAlert, "", kNow + 5, 0, false);
    Store().AddActivity(sooner);
    ScheduledActivityList list;
    for (const ScheduledActivity& activity : Store().EnumerateActivities("ann", true)) list.Add(activity);
    URLParameters parameters;
    // Columns are counted from 0, so the 7 picks the eighth one added below.
    parameters.ParseQueryString("SortColumn=7-1&ColumnSortOrder=-7");  // the eighth sortable column: Next Time
    const ColumnSortOrder order(parameters, "");
    ReportColumnList columns;
    // The order of the kinds has to match the number in the request: counted from 0, the next time
    // stands at 7. Moving an entry would make the test sort by another column.
    for (std::int32_t kind :
         {ColumnKind::kNumber, ColumnKind::kCreator, ColumnKind::kType, ColumnKind::kName, ColumnKind::kOptions,
          ColumnKind::kStartTime, ColumnKind::kExpireTime, ColumnKind::kNextTimeOrDate, ColumnKind::kPeriod})
        columns.Add(kind, "", true);
    list.SortActivities(ActivitySortContext{context_, order, columns, &user_});
    ASSERT_EQ(list.Size(), 3u);
    // The store received them as expired, later, sooner. The expected order is kNow + 5, then kNow
    // + 60, then the expired one.
    EXPECT_EQ(list.At(0).GetID(), sooner.GetID());
    EXPECT_EQ(list.At(1).GetID(), later);
    EXPECT_EQ(list.At(2).GetID(), expired.GetID());  // expired ones last
    // A context without a user is allowed as long as nobody asks for the user; asking throws
    // instead of following a null pointer.
    EXPECT_THROW(ActivitySortContext({context_, order, columns, nullptr}).GetUser(), NullUser);
}

// Covers how each format is served, and then who gets to see it. Ann is the viewer up to the login
// of the administrator.
TEST_F(ActivityPagesTest, ArchivedReportsAreServedToWhoMayViewThem) {
    const std::int32_t weekly = Add("ann", "Weekly");
    Add("bob", "Private");
    MakeRun("Weekly", "1200000000", "archive.html", "<p>See http://127.0.0.1:80/webreports?page=Main</p>");
    MakeRun("Weekly", "1200000001", "archive.csv", "a,b\n");
    // Differs from the run before only in the case of the suffix, to show that the suffix is
    // compared exactly.
    MakeRun("Weekly", "1200000002", "archive.CSV", "c,d\n");
    MakeRun("Weekly", "1200000003", "archive.pdf", "%PDF-1.4 body");
    MakeRun("Private", "1200000000", "archive.html", "bob's secret");
    std::filesystem::create_directories(temporary_.Path() + "/outside/run");
    std::ofstream(temporary_.Path() + "/outside/run/archive.html") << "outside";
    // The link lies inside ann's own folder, so checking the folder's name alone would let it
    // through. Its target holds a run with a proper archive file, so a refusal is not just a
    // missing file.
    std::filesystem::create_directory_symlink(temporary_.Path() + "/outside", archive_ + "/Weekly/linked");

    std::string page = Page("page=ArchiveFile&ArchiveSubDir=Weekly%5C1200000000&ArchiveFile=archive.html");
    // Rendered for its creator, shown to whoever opens it in a sandboxed
    // frame of this page, without the viewer's login or forms, unable to
    // navigate the page, loading from this server only; to its creator as
    // the own page, with its scripts.
    EXPECT_TRUE(HoldsSandboxedFrame(page)) << page;
    EXPECT_FALSE(Contains(page, "<p>See http://127.0.0.1:80/webreports")) << "no markup of the page";
    // The viewer is the activity's creator here, so the frame gets the wider rights of an own
    // page. Further down the administrator gets the narrower ones for somebody else's content.
    EXPECT_TRUE(Contains(SandboxedFrameTag(page), std::string("sandbox=\"") + kOwnPageFrameSandbox + "\""));
    // The report is carried inside the frame's tag, so it has to be unpacked before its own text
    // can be compared.
    const std::string document = SandboxedFrameDocument(page);
    // Its links take the whole window, whose pages no frame may hold.
    EXPECT_TRUE(Contains(document, std::string("content=\"") + kOwnPageDocumentPolicy +
                                       "\">\n<base target=\"_top\">\n</head><body>\n"
                                       "<p>See http://127.0.0.1:80/webreports?page=Main</p>\n"))
        << document;
    EXPECT_TRUE(Contains(page, "<title>Archived Report - Web Reports</title>")) << page;
    // Splits the response at the first empty line, where the headers end, since the word also
    // occurs in the body as part of the frame.
    EXPECT_FALSE(Contains(page.substr(0, page.find("\r\n\r\n")), "sandbox")) << "the page itself is this server's";
    URLParameters hosted;
    hosted.ParseQueryString("page=ArchiveFile&ArchiveSubDir=Weekly%5C1200000000&ArchiveFile=archive.html");
    hosted.SetHost("reports.example.net:8080");
    CookieJar cookies;
    client_.Clear();
    WebReportsHTML writer(client_);
    DispatchPage(writer, context_, hosted, user_, cookies, false);
    EXPECT_TRUE(Contains(client_.Output(), "http://reports.example.net:8080/webreports")) << client_.Output();

    // A CSV archive downloads under its activity's name and its run.
    const std::string csv = Page("page=ArchiveFile&ArchiveSubDir=Weekly%5C1200000001&ArchiveFile=archive.csv");
    // The name is made of the activity's kind, its number and the run folder, so two downloads
    // from one activity do not get the same name.
    const std::string name = "Overview " + std::to_string(weekly) + " 1200000001.csv";
    EXPECT_TRUE(Contains(csv, "Content-disposition: attachment; filename=\"" + name + "\"")) << csv;
    EXPECT_TRUE(Contains(csv, "a,b\n")) << csv;
    EXPECT_FALSE(Contains(Page("page=ArchiveFile&ArchiveSubDir=Weekly%5C1200000002&ArchiveFile=archive.CSV"),
                          "attachment"));  // the suffix counts case
    // A PDF is shown in the browser and saved under the same name.
    page = Page("page=ArchiveFile&ArchiveSubDir=Weekly%5C1200000003&ArchiveFile=archive.pdf");
    EXPECT_TRUE(Contains(page, "Content-type: application/pdf\r\n"));
    // The name is sent twice, once plain and once in the encoded form for UTF-8, where a space
    // becomes %20.
    EXPECT_TRUE(Contains(page, "Content-disposition: inline; filename=\"Overview " + std::to_string(weekly) +
                                   " 1200000003.pdf\"; filename*=UTF-8''Overview%20" + std::to_string(weekly) +
                                   "%201200000003.pdf\r\n"))
        << page;
    EXPECT_TRUE(Contains(page, "%PDF-1.4 body"));
    // Another user's folder, a climb and a link out are refused.
    for (const char* query :
         {"ArchiveSubDir=Private%5C1200000000&ArchiveFile=archive.html",
          "ArchiveSubDir=Weekly%5C1200000000&ArchiveFile=..%5C..%5CPrivate%5C1200000000%5Carchive.html",
          "ArchiveSubDir=Weekly%5Clinked%5Crun&ArchiveFile=archive.html",
          "ArchiveSubDir=Weekly%5Clinked&ArchiveFile=run%5Carchive.html"}) {
        // The first query names bob's folder openly. The second starts in ann's run and climbs two
        // steps to bob's. The last two go through the link, once in the subfolder and once in the
        // file name, so both parameters have to be checked.
        page = Page(std::string("page=ArchiveFile&") + query);
        EXPECT_FALSE(Contains(page, "bob's secret")) << query;
        EXPECT_FALSE(Contains(page, "outside")) << query;
    }
    EXPECT_TRUE(Contains(Page("page=ArchiveFile&ArchiveSubDir=Private%5C1200000000&ArchiveFile=archive.html"),
                         "You are not authorized to view this report."));
    LogIn("root", true);
    // To anyone but its creator it is someone else's content: sanitized,
    // without scripts.
    page = Page("page=ArchiveFile&ArchiveSubDir=Private%5C1200000000&ArchiveFile=archive.html");
    // The content sits inside an attribute of the frame, where the apostrophe may be escaped;
    // either spelling counts as shown.
    EXPECT_TRUE(Contains(page, "bob&#39;s secret") || Contains(page, "bob's secret")) << page;
    EXPECT_TRUE(Contains(SandboxedFrameTag(page), std::string("sandbox=\"") + kSandboxedFrameSandbox + "\""));
    EXPECT_TRUE(Contains(SandboxedFrameDocument(page), "content=\"" + SandboxedDocumentPolicy() + "\">"));
    // Stores a report with a script, so that the test can tell whether the script is really taken
    // out and not merely kept from running by the sandbox.
    MakeRun("Private", "1200000001", "archive.html", "<p>bob's</p><script>open('http://h/')</script>");
    EXPECT_FALSE(Contains(
        SandboxedFrameDocument(Page("page=ArchiveFile&ArchiveSubDir=Private%5C1200000001&ArchiveFile=archive.html")),
        "open('http://h/')"));
    // The administrator may see the folder, so a run that does not exist gets the sentence for a
    // missing report and not the one for a refusal.
    EXPECT_TRUE(Contains(Page("page=ArchiveFile&ArchiveSubDir=Weekly%5C1200000009&ArchiveFile=archive.html"),
                         "Archived report not found."));
}

// The PDF maker has no login of its own, so a token that names the folder and the file takes its
// place.
TEST_F(ActivityPagesTest, ThePDFMakersRequestNeedsItsToken) {
    // The empty run name puts the file directly into the folder, without a run folder between
    // them.
    MakeRun("__pdf", "", "vantrelpage", "<p>printed</p>");
    URLParameters parameters;
    parameters.ParseQueryString("page=ArchiveFile&ToPDF=1&ArchiveSubDir=__pdf&ArchiveFile=vantrelpage");
    // Calls the handler directly and not through the dispatcher. The request is passed by value,
    // so each call works on its own copy and the same parameters can be sent again.
    const auto serve = [&](URLParameters request) {
        client_.Clear();
        WebReportsHTML writer(client_);
        ServeArchiveFileForPDFMaker(writer, request, context_);
        return client_.Output();
    };
    EXPECT_TRUE(Contains(serve(parameters), "403 Forbidden"));
    // The token is issued for this folder and this file, the two values that the request names.
    const std::string token = IssuePDFMakerToken("__pdf", "vantrelpage");
    URLParameters withToken = parameters;
    withToken.AddValue(kPDFMakerTokenParameter, token);
    // The maker prints the document itself, in a sandbox of its own origin.
    const std::string printed = serve(withToken);
    // The printed text follows right after the empty line that ends the headers, so there is no
    // page around it, unlike the answer to a viewer.
    EXPECT_TRUE(Contains(printed, "\r\n\r\n<p>printed</p>")) << printed;
    // The restriction that a viewer gets through the frame is sent as a header here, since there
    // is no frame to carry it.
    EXPECT_TRUE(Contains(printed.substr(0, printed.find("\r\n\r\n")), "; sandbox allow-scripts allow-popups\r\n"));
    EXPECT_FALSE(HoldsSandboxedFrame(printed));
    // The parameters are the same as in the request that succeeded. Only the token's having been
    // used can make the difference.
    EXPECT_TRUE(Contains(serve(withToken), "403 Forbidden"));  // once only
}

// Lists the runs of one activity, deletes one of them and tries to reach further than that.
TEST_F(ActivityPagesTest, TheSingleActivityPageListsAndDeletesItsRuns) {
    const std::int32_t number = Add("ann", "Daily");
    MakeRun("Daily", "1200000000", "archive.html", "one");
    MakeRun("Daily", "1200000100", "archive.html", "two");
    // A run folder whose file is not an archived report; it counts among the three files found.
    MakeRun("Daily", "1200000200", "notes.txt", "no archive file");
    const std::string base = "page=SingleScheduledActivity&ScheduledID=" + std::to_string(number);
    std::string page = Page(base);
    EXPECT_TRUE(Contains(page, "Schedule ID:"));
    // The page writes the backslash in lower case, as %5c, while the requests in these tests send
    // %5C; both stand for the same character.
    EXPECT_TRUE(Contains(page, "ArchiveSubDir=Daily%5c1200000100")) << page;
    EXPECT_TRUE(Contains(page, "(3 files found"));
    EXPECT_TRUE(Contains(Page(base + "&DeleteSubmit=1", Sent::WithToken), "No archives selected for deletion."));
    // Without the token nothing is deleted; ".." and the folder itself never are.
    Page(base + "&DeleteSubmit=1&ArchiveID=1200000000", Sent::WithoutToken);
    EXPECT_TRUE(std::filesystem::exists(archive_ + "/Daily/1200000000"));
    // One request with three values under the same name. Taken literally, the two dots would mean
    // the whole archive and the single dot the activity's folder, so the deletion has to skip them
    // and still remove the run.
    Page(base + "&DeleteSubmit=1&ArchiveID=1200000000&ArchiveID=..&ArchiveID=.", Sent::WithToken);
    EXPECT_FALSE(std::filesystem::exists(archive_ + "/Daily/1200000000"));
    // The neighbouring run is still there, so neither of the dotted names was followed.
    EXPECT_TRUE(std::filesystem::exists(archive_ + "/Daily/1200000100"));
    // Another user sees nothing of it.
    LogIn("bob", false);
    page = Page(base);
    // Bob gets the refusal and none of the activity's fields, not even its number's label.
    EXPECT_FALSE(Contains(page, "Schedule ID:"));
    EXPECT_TRUE(Contains(page, "You are not authorized to view this scheduled activity."));
}

// The existing folders a user is shown, on their page and in the activity
// form's choice of a folder: the user's own activities' (every folder for
// an administrator); another user's folder names, often his reports', are
// shown to nobody else.
TEST_F(ActivityPagesTest, TheExistingFoldersAndTheErrorsPages) {
    // Asked before any folder is made, so the archive exists but is empty.
    EXPECT_TRUE(Contains(Page("page=ExistingArchiveFolders"), "No archive folders currently exist."));
    // The angle brackets show whether a folder name is escaped on the page. The other folders are
    // a hidden one, one of bob's and one that no activity names.
    std::filesystem::create_directories(archive_ + "/Reports <b>");
    std::filesystem::create_directories(archive_ + "/.hidden");
    std::filesystem::create_directories(archive_ + "/Salaries of Bob");
    std::filesystem::create_directories(archive_ + "/Nobody's");
    Add("ann", "Reports <b>");
    // The reverse of a folder without an activity: this name is in the store but not on disk, so
    // it is not an existing folder and must not be shown.
    Add("ann", "Not made yet");
    Add("bob", "Salaries of Bob");
    const std::string folders = "page=ExistingArchiveFolders";
    std::string page = Page(folders);
    EXPECT_TRUE(Contains(page, "Reports &lt;b&gt;"));
    for (const char* hidden : {".hidden", "Salaries", "Nobody", "Not made yet"})
        EXPECT_FALSE(Contains(page, hidden)) << hidden;
    page = Page("page=CreateScheduledActivity");
    // In the script the names are keys in lower case, and the brackets stand as they are, since
    // this is a script's string and not the page's text.
    EXPECT_TRUE(Contains(page, "archiveFolderArray[ 'reports <b>' ] = 1;")) << page;
    // Searched for in lower case because the array's keys are; the capitalized names would not be
    // found even if they were there.
    EXPECT_FALSE(Contains(page, "salaries"));
    EXPECT_FALSE(Contains(page, "nobody"));
    LogIn("bob", false);
    page = Page(folders);
    EXPECT_TRUE(Contains(page, "Salaries of Bob"));
    EXPECT_FALSE(Contains(page, "Reports &lt;b&gt;"));
    LogIn("root", true);
    page = Page(folders);
    // The administrator also sees the folder that belongs to no activity, which neither ann nor
    // bob was shown.
    for (const char* shown : {"Reports &lt;b&gt;", "Salaries of Bob", "Nobody's"}) EXPECT_TRUE(Contains(page, shown));
    EXPECT_TRUE(Contains(Page("page=CreateScheduledActivity"), "archiveFolderArray[ 'salaries of bob' ] = 1;"));
    LogIn("ann", false);

    EXPECT_TRUE(Contains(Page("page=ViewErrors"), "No errors."));
    // Sets an error as a background thread would leave it. The angle brackets in it show that the
    // page escapes the text.
    global_.SetBackgroundError("Background thread threw exception: <lost>");
    page = Page("page=ViewErrors");
    EXPECT_TRUE(Contains(page, "Background thread threw exception: &lt;lost&gt;"));
    EXPECT_FALSE(Contains(page, "value=\"Clear\""));  // not for an ordinary user
    // Ann has no button but sends its request anyway, with a good token. The error stays, so the
    // right is checked when the form arrives and not only when the button is drawn.
    Page("page=ViewErrors&submitted=1", Sent::WithToken);
    EXPECT_FALSE(global_.HasNoErrors());
    LogIn("root", true);
    EXPECT_TRUE(Contains(Page("page=ViewErrors"), "value=\"Clear\""));
    // The administrator without a token fails as well. Clearing needs both, as the last request
    // shows.
    Page("page=ViewErrors&submitted=1", Sent::WithoutToken);
    EXPECT_FALSE(global_.HasNoErrors());
    EXPECT_TRUE(Contains(Page("page=ViewErrors&submitted=1", Sent::WithToken), "No errors."));
    EXPECT_TRUE(global_.HasNoErrors());
}

// Follows the editor through opening, saving, failing and editing, with the activity it saves
// serving the later steps.
TEST_F(ActivityPagesTest, TheEditorShowsTheFormAndSavesWithTheToken) {
    std::string page = Page("page=CreateScheduledActivity");
    EXPECT_TRUE(Contains(page, "Create Scheduled Activity"));
    EXPECT_TRUE(Contains(page, "var reportArray = new Array();"));
    EXPECT_TRUE(Contains(page, "var archiveFolderArray = new Array();"));
    EXPECT_TRUE(Contains(page, "name=\"CreateActivityForm\""));
    EXPECT_TRUE(Contains(page, "[VNT System] Report Notification"));
    const std::string form =
        "page=CreateScheduledActivity&Submitted=1&ScheduleStartMon=1&ScheduleStartDay=11&ScheduleStartYear=2008"
        "&ScheduleStartHour=9&ScheduleStartMin=5&runEvery=Once&ScheduleType=Overview&ArchiveFormat=HTML"
        "&ScheduleArchive=1&ArchiveFolder=Mine";
    // The missing token stops the form before it is read as a save, and the store stays empty.
    EXPECT_TRUE(Contains(Page(form, Sent::WithoutToken), "403 Forbidden"));
    EXPECT_TRUE(Store().EnumerateActivities("ann", true).empty());
    // A successful save answers with a redirect to the list instead of a page, so reloading the
    // browser does not send the form again.
    EXPECT_TRUE(Contains(Page(form, Sent::WithToken), "Location: /webreports?page=ScheduledActivity"));
    ASSERT_EQ(Store().EnumerateActivities("ann", true).size(), 1u);
    // A failed save shows the form again with its message.
    page = Page(
        "page=CreateScheduledActivity&Submitted=1&runEvery=Once&ScheduleType=Overview&relevanceOn=1"
        "&relevanceText=name+%3D+%22a%26b%22&CustomizedArgs=%3C%2Ftextarea%3E+%26amp%3B",
        Sent::WithToken);
    // This form has no start time and no output ticked, so it cannot be stored and the editor
    // comes back with an error box.
    EXPECT_TRUE(Contains(page, "wr_errorbox"));
    // The typed texts come back in their boxes as typed: escaped once, so
    // that saving the form again stores them unchanged.
    EXPECT_TRUE(Contains(page, ">name = &quot;a&amp;b&quot;</textarea>")) << page;
    // The typed text is a closing tag and an already escaped ampersand. The tag must not end the
    // box early, and the ampersand is escaped once more so that the browser shows what was typed.
    EXPECT_TRUE(Contains(page, ">&lt;/textarea&gt; &amp;amp;</textarea>")) << page;
    // Editing one activity fills the editor; several get the reduced form.
    const std::int32_t number = Store().EnumerateActivities("ann", true).front().GetID();
    // One number in the list opens the full editor. The folder typed above is expected in its box.
    page = Page("page=EditScheduledActivity&ActivityID=" + std::to_string(number) + "-");
    EXPECT_TRUE(Contains(page, "Edit Scheduled Activity " + std::to_string(number)));
    EXPECT_TRUE(Contains(page, "value=\"Mine\""));
    // The same number twice counts as two entries, which is enough to get the reduced form with
    // its edit boxes.
    page = Page("page=EditScheduledActivity&ActivityID=" + std::to_string(number) + "-" + std::to_string(number) + "-");
    EXPECT_TRUE(Contains(page, "name=\"EditActivityForm\""));
    EXPECT_TRUE(Contains(page, "Edit start time"));
    LogIn("bob", false);
    EXPECT_TRUE(Contains(Page("page=EditScheduledActivity&ActivityID=" + std::to_string(number) + "-"),
                         "You may change only your own scheduled activities."));
}

// A stored report's activity takes, names and shows only a report open to
// its user, by the rule of the report page: another user's private template
// and custom reports are not offered, refused however their identifier is
// typed, named by their number only, and an archive of one made private is
// shown to nobody but administrators.
TEST_F(ActivityPagesTest, AnActivityTakesAndShowsOnlyReportsOpenToItsUser) {
    // The reports are stored as bob's while ann stays logged in, so no change of login is needed
    // to set them up.
    const WebReportsUser bob = WebReportsUser::ForName("bob");
    // Stores one report of bob's and returns its number as text, the form in which requests and
    // activities name it.
    const auto store = [&](const std::string& name, std::int32_t type, bool isPublic) {
        WebReport report;
        report.name = name;
        report.type = type;
        report.isPublic = isPublic;
        // A template keeps a query and a custom report keeps finished markup. Both hold a text of
        // bob's that would betray a leak.
        if (type == WebReport::kTemplate)
            report.urlParameters = "FilterName=Bob%27s%20filter&ReportType=sc&page=CreateNewReport2";
        else
            report.data = "<p>bob's secret custom</p>";
        database_.GetStoredReportStore().AddReport(report, bob, context_);
        // The identifier is filled in when the report is added, so the number can only be taken
        // from it afterwards.
        return std::to_string(StoredReportNumber(report.id));
    };
    const std::string privateTemplate = store("Bob private template", WebReport::kTemplate, false);
    const std::string privateCustom = store("Bob private custom", WebReport::kCustom, false);
    const std::string shared = store("Bob shared report", WebReport::kTemplate, true);

    // The form offers the shared report and none of the private ones.
    std::string page = Page("page=CreateScheduledActivity");
    // A shared report is offered with its owner's name in brackets; bob himself sees his private
    // one marked as private at the end of the test.
    EXPECT_TRUE(Contains(page, "Bob shared report (bob)")) << page;
    EXPECT_FALSE(Contains(page, "Bob private"));
    // Looks for the numbers as well as the names, since a number in the script's array would
    // already offer the report.
    EXPECT_FALSE(Contains(page, "new Array( '" + privateTemplate + "'"));
    EXPECT_FALSE(Contains(page, "new Array( '" + privateCustom + "'"));

    // Typed, in any form the identifier takes, a private one is refused.
    const std::string form =
        "page=CreateScheduledActivity&Submitted=1&ScheduleStartMon=1&ScheduleStartDay=11&ScheduleStartYear=2008"
        "&ScheduleStartHour=9&ScheduleStartMin=5&runEvery=Once&ScheduleType=Stored+Report&ArchiveFormat=HTML"
        "&ScheduleArchive=1&ArchiveFolder=Typed&ScheduleParam=";
    // The identifiers are the bare number, the number after a slash, the older form of owner, name
    // and a closing number, and a number that no report has.
    for (const std::string& typed : {privateTemplate, privateCustom, "%2F" + privateTemplate,
                                     std::string("bob%2FBob%20private%20template%2F0"), std::string("99")}) {
        page = Page(form + typed, Sent::WithToken);
        // Private and missing reports get the same sentence, so the answer does not tell ann
        // whether a report of that number exists.
        EXPECT_TRUE(Contains(page, "Could not find the report identified by: ")) << typed << page;
        // (A name typed comes back as typed.)
        if (typed.find("Bob") == std::string::npos) {
            EXPECT_FALSE(Contains(page, "Bob private")) << typed;
        }
    }
    EXPECT_TRUE(Store().EnumerateActivities("ann", true).empty());
    // The same form with the shared report's number is stored, so the refusals above were due to
    // the report and not to another field.
    EXPECT_TRUE(Contains(Page(form + shared, Sent::WithToken), "Location: /webreports?page=ScheduledActivity"));
    ASSERT_EQ(Store().EnumerateActivities("ann", true).size(), 1u);
    const std::int32_t own = Store().EnumerateActivities("ann", true).front().GetID();
    // Nor does an edit of her activity turn it to one.
    page = Page(form + privateCustom + "&ActivityID=" + std::to_string(own), Sent::WithToken);
    EXPECT_TRUE(Contains(page, "Could not find the report identified by: " + privateCustom));
    // The refused edit left the activity on the shared report it had.
    EXPECT_EQ(Store().GetActivity(own).GetTypeParameters(), shared);

    // Activities that name them anyway (made before this check): the list,
    // the single page and its link name them by number only.
    const auto stored = [&](const std::string& identifier, const std::string& folder) {
        // Goes straight to the store, since the form would now refuse these identifiers.
        ScheduledActivity activity("ann", ScheduledActivity::kStoredReport, identifier, kNow + 60, 0, false);
        activity.SetArchiveOutput(true);
        activity.SetArchiveFolder(folder);
        Store().AddActivity(activity);
        return activity.GetID();
    };
    const std::int32_t onTemplate = stored(privateTemplate, "OnTemplate");
    const std::int32_t onCustom = stored(privateCustom, "OnCustom");
    page = Page("page=ScheduledActivity");
    // The number is what ann's own activity holds already, so showing it tells her nothing new,
    // while the name would.
    EXPECT_TRUE(Contains(page, "Unknown Report " + privateTemplate)) << page;
    EXPECT_TRUE(Contains(page, "Unknown Report " + privateCustom));
    EXPECT_TRUE(Contains(page, "Bob shared report (bob)"));
    EXPECT_FALSE(Contains(page, "Bob private"));
    for (const std::int32_t number : {onTemplate, onCustom}) {
        page = Page("page=SingleScheduledActivity&ScheduledID=" + std::to_string(number));
        EXPECT_FALSE(Contains(page, "Bob private")) << page;
        EXPECT_FALSE(Contains(page, "Bob%27s%20filter")) << "the stored query stays the owner's";
        // The link names the report by the stored identifier and leaves the query behind it out.
        // Following it leads to the report page, which applies its own rule.
        EXPECT_TRUE(Contains(page, "?ReportID=" + Store().GetActivity(number).GetTypeParameters() + "&page=Report\""))
            << page;
    }
    // Her run of one (archived before) is hers no longer.
    MakeRun("OnTemplate", "1200000000", "archive.html", "<h1>Bob private template</h1>");
    page = Page("page=ArchiveFile&ArchiveSubDir=OnTemplate%5C1200000000&ArchiveFile=archive.html");
    // The folder and the activity are ann's, so the refusal comes from the report behind them,
    // which she may not open.
    EXPECT_TRUE(Contains(page, "You are not authorized to view this report.")) << page;
    EXPECT_FALSE(Contains(page, "Bob private"));

    // The owner and an administrator see them as ever.
    LogIn("root", true);
    page = Page("page=ScheduledActivity");
    // The same activities as before, now with the full name, because the name shown depends on who
    // is looking.
    EXPECT_TRUE(Contains(page, "Bob private template (bob)")) << page;
    EXPECT_TRUE(Contains(Page("page=ArchiveFile&ArchiveSubDir=OnTemplate%5C1200000000&ArchiveFile=archive.html"),
                         "Bob private template"));
    LogIn("bob", false);
    EXPECT_TRUE(Contains(Page("page=CreateScheduledActivity"), "Bob private template (private)"));
}

// The saving user becomes an activity's creator, so an administrator's save
// of another user's activity would make it his unseen, running with his
// rights and mailing his view to her addresses: the editor says so, the save
// takes it over only when he confirms it for that owner (nothing is stored
// otherwise), and her list says where it went, also after his later saves.
TEST_F(ActivityPagesTest, AnAdministratorTakesAnotherUsersActivityOverOnlyWhenHeConfirms) {
    // The same simple address check as in the test of the mail headers. It is needed because the
    // activity taken over has an e-mail address, and saving it checks that address again.
    InstallActivityEmailSeams(
        [](std::string& text, std::vector<std::string>& addresses) {
            addresses = {text};
            return text.find('@') != std::string::npos;
        },
        nullptr, nullptr);
    WebReportsConfiguration::Instance().SetReportsValue("EmailServer", "127.0.0.1:2525");
    const std::int32_t anns = Add("ann", "Ann's weekly");
    ScheduledActivity mailed = Store().GetActivity(anns);
    // Gives the activity a recipient, so that the notice has an address to warn about.
    mailed.SetEmailAddress("ann@example.com");
    Store().UpdateActivity(mailed);
    // An activity the administrator created himself, to show that the notice depends on the owner
    // and not on the right.
    const std::int32_t roots = Add("root", "Root's own");
    LogIn("root", true);
    std::string page = Page("page=EditScheduledActivity&ActivityID=" + std::to_string(anns) + "-");
    EXPECT_TRUE(Contains(page, "This scheduled activity is ann's. Saved by you, it becomes yours (root)")) << page;
    EXPECT_TRUE(Contains(page, "mails what you may see to ann@example.com")) << page;
    EXPECT_TRUE(Contains(page, "name=\"TakeOverActivity\" value=\"1\"")) << page;
    // The owner is sent along with the confirmation, so that it holds for the person named in the
    // notice and not for whoever owns the activity when the form arrives.
    EXPECT_TRUE(Contains(page, "name=\"ActivityOwner\" value=\"ann\"")) << page;
    // His own activity's editor says nothing of the kind.
    EXPECT_FALSE(
        Contains(Page("page=EditScheduledActivity&ActivityID=" + std::to_string(roots) + "-"), "TakeOverActivity"));

    // Saved unchanged without the confirmation, or with one for another
    // owner: refused, nothing stored.
    URLParameters filled;
    // Takes the fields from the stored activity, so the form changes nothing and the missing
    // confirmation is the only thing that can stop it.
    FillFormFromActivity(Store().GetActivity(anns), filled);
    const std::string form =
        "page=CreateScheduledActivity&Submitted=1&ActivityID=" + std::to_string(anns) + "&" + filled.ToQueryString();
    // In turn: nothing, the owner without the tick, the tick with a wrong owner, and the tick
    // without an owner. Each part is needed, and the owner has to match.
    for (const std::string& confirmation :
         {std::string(), std::string("&ActivityOwner=ann"), std::string("&TakeOverActivity=1&ActivityOwner=bob"),
          std::string("&TakeOverActivity=1")}) {
        page = Page(form + confirmation, Sent::WithToken);
        EXPECT_TRUE(Contains(page, "Nothing was saved: this scheduled activity is ann's")) << confirmation << page;
        EXPECT_TRUE(Contains(page, "name=\"TakeOverActivity\"")) << "the notice stays";
        EXPECT_EQ(Store().GetActivity(anns).GetUsername(), "ann") << confirmation;
    }
    LogIn("ann", false);
    // Nothing was taken over so far, so ann's list must not claim it.
    EXPECT_FALSE(Contains(Page("page=ScheduledActivity"), "went to"));

    // Confirmed: his, and her list says so.
    LogIn("root", true);
    page = Page(form + "&TakeOverActivity=1&ActivityOwner=ann", Sent::WithToken);
    EXPECT_TRUE(Contains(page, "Location: /webreports?page=ScheduledActivity")) << page;
    EXPECT_EQ(Store().GetActivity(anns).GetUsername(), "root");
    // The former owner's name is kept as an option of the activity; ann's list below still tells
    // her of an activity that is no longer hers.
    EXPECT_EQ(Store().GetActivity(anns).GetOption("TakenOverFrom"), "ann");
    LogIn("ann", false);
    // The date in the sentence can be computed here because the clock stands still at kNow.
    const std::string went = "Your scheduled activity " + std::to_string(anns) + " (Overview " + std::to_string(anns) +
                             ") went to root on " + FormatLongLocalDateTime(kNow) +
                             ": it is no longer yours, and it runs with root's rights.";
    EXPECT_TRUE(Contains(Page("page=ScheduledActivity"), went)) << Page("page=ScheduledActivity");
    LogIn("bob", false);
    // Bob never owned the activity and is told nothing.
    EXPECT_FALSE(Contains(Page("page=ScheduledActivity"), "went to"));
    // His next save of his activity keeps the record; her list still says it.
    LogIn("root", true);
    URLParameters his;
    // Filled after the change of owner, so this is the administrator editing what is now his own.
    // He sends no confirmation and needs none.
    FillFormFromActivity(Store().GetActivity(anns), his);
    page =
        Page("page=CreateScheduledActivity&Submitted=1&ActivityID=" + std::to_string(anns) + "&" + his.ToQueryString(),
             Sent::WithToken);
    EXPECT_TRUE(Contains(page, "Location: /webreports?page=ScheduledActivity")) << page;
    // An ordinary save rewrites the activity, and without care it would drop the former owner's
    // name.
    EXPECT_EQ(Store().GetActivity(anns).GetOption("TakenOverFrom"), "ann");
    LogIn("ann", false);
    EXPECT_TRUE(Contains(Page("page=ScheduledActivity"), went));
    // Puts the seams back to empty, since they would otherwise stay installed for the tests that
    // follow.
    InstallActivityEmailSeams(nullptr, nullptr, nullptr);
}

// An activity of type "Action" asks the action page's rule: an action no
// session holds (or the user may not see) is refused however it is typed,
// and named by its number only.
TEST_F(ActivityPagesTest, AnActionTheUserMayNotSeeIsRefusedAndNamedByItsNumber) {
    // Apart from the action at its end this is a complete form, so the action is the only thing to
    // refuse.
    const std::string form =
        "page=CreateScheduledActivity&Submitted=1&ScheduleStartMon=1&ScheduleStartDay=11&ScheduleStartYear=2008"
        "&ScheduleStartHour=9&ScheduleStartMin=5&runEvery=Once&ScheduleType=Action&ArchiveFormat=HTML"
        "&ScheduleArchive=1&ArchiveFolder=Typed&ScheduleParam=";
    // No session exists here, so no action can be found. The second one is encoded twice and is
    // still %4Dain/31 after one decoding; the others have a leading zero, no part before the
    // slash, and no number.
    for (const char* typed : {"Main%2F31", "%254Dain%2F31", "Main%2F031", "31", "Main%2Fx"}) {
        const std::string page = Page(form + typed, Sent::WithToken);
        EXPECT_TRUE(Contains(page, "The action could not be found, or the Patchel is being filtered out."))
            << typed << page;
    }
    EXPECT_TRUE(Store().EnumerateActivities("ann", true).empty());
    // The number is shown as a number, so 031 becomes 31. Without a slash the identifier cannot be
    // split, and the name is given without a number.
    for (const auto& [identifier, name] : std::initializer_list<std::pair<const char*, const char*>>{
             {"Main/31", "Unknown Action 31"}, {"Main/031", "Unknown Action 31"}, {"31", "Unknown Action"}}) {
        // Stored directly, because the form refuses these identifiers, as the first half of the
        // test has shown.
        ScheduledActivity activity("ann", ScheduledActivity::kAction, identifier, kNow + 60, 0, false);
        Store().AddActivity(activity);
        EXPECT_TRUE(Contains(Page("page=ScheduledActivity"), name)) << identifier;
        EXPECT_TRUE(
            Contains(Page("page=SingleScheduledActivity&ScheduledID=" + std::to_string(activity.GetID())), name))
            << identifier;
    }
}
