#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "WebReports/Base/Configuration/ConfigurationTestSupport.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Data/Context/NoSessionsGlobalState.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/ReportingDatabaseTestSupport.h"
#include "WebReports/Data/Db/VNTReporting/ScheduledActivityStore.h"
#include "WebReports/Data/Db/VNTReporting/StoredReportStore.h"
#include "WebReports/Data/SavedReports/WebReport.h"
#include "WebReports/Data/ScheduledActivities/ScheduledActivity.h"
#include "WebReports/Data/ScheduledActivities/WebReportsArchiveFileLocation.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/ActivityRuns/ActivityMail.h"
#include "WebReports/Pages/ActivityRuns/ActivityOutputsInternal.h"
#include "WebReports/Pages/ActivityRuns/ActivityPlaceholders.h"
#include "WebReports/Pages/ActivityRuns/ActivityRun.h"
#include "WebReports/Pages/ActivityRuns/ActivitySchedulerInternal.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"
#include "WebReports/Web/Router/PageTable.h"

namespace {

// Activity starts and clock settings are both written as offsets from this moment, so a run
// folder's name minus kStart gives the second of the run, as in {1, 901}.
constexpr std::int32_t kStart = 1200000000;  // 2008-01-10 21:20:00 UTC

// The report the activities run: the overview page ("Main"), drawn in the
// page frame over rows the test sets.
std::atomic<int> reportRows{3};
// Written after the table, so a test can make the page larger than the size limit while the user's
// name and the rows stay near its front.
std::string reportPadding;

// Stands in for the page "Main". It writes a full response, head included, so the tests can check
// what a run strips from it and what it adds.
void WriteTestOverview(PageContext& page) {
    page.writer.WriteHTMLResponseHead();
    JavaScriptIncludeList scripts;
    PageStart start{page.writer,   &page.dataContext, page.pageFlag, &page.user,
                    &page.cookies, &page.parameters,  scripts};
    start.title = "Test Overview";
    WritePageBodyStart(start);
    // Names the user the page is drawn for. Tests look for "Overview for ann" to see that the run
    // used the creator's account, and to find where the report itself begins.
    page.writer.WriteEscapedTextLine("Overview for " + page.user.GetName());
    page.writer.StartTable("");
    page.writer.StartRow("");
    page.writer.WriteCell(Html::Literal("Computer"), "");
    page.writer.WriteCell(Html::Literal("Patches"), "");
    page.writer.EndRow();
    // Rows are host-1 to host-N with 5, 10, 15 and so on beside them. With the usual three rows,
    // finding host-3 shows that the table reached its last row.
    for (int row = 1; row <= reportRows; ++row) {
        page.writer.StartRow("");
        page.writer.WriteCell(Html::Literal("host-") + Html::Number(row), "");
        page.writer.WriteCell(Html::Number(row * 5), "");
        page.writer.EndRow();
    }
    page.writer.EndTable();
    page.writer.WriteEscapedText(reportPadding);
    page.writer.EndReportPage();
}

// A custom report's page: its author's markup, written as it is.
void WriteTestCustomReport(PageContext& page) {
    page.writer.WriteHTMLResponseHead();
    // The script and form tags are markers: the mail tests look for them in the attached file and
    // expect none of them in the mail's own HTML.
    page.writer.WriteDocument("<p>Custom body</p><script>steal()</script><form action=\"http://evil.example/\">");
    page.writer.EndReportPage();
}

// A file that cannot be opened reads as an empty string, so a check that some text is absent
// proves little unless another check finds text in the same file. Binary mode keeps zero bytes and
// line ends as they are, which the argument and byte-for-byte comparisons need.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Holds one mail as the sender received it, with its files already read into strings. The checks
// made after the cycle therefore don't depend on the body and attachment files still being there.
struct SentMail {
    ActivityMail mail;
    std::string body;
    std::string csv;
    std::string pdf;
    std::string html;
};

// Members are built in the order they are declared: archive_ and programs_ take their paths from
// temporary_, and installed_ takes clock_. Moving one of these above what it uses would read an
// object that is not built yet.
class ActivityRunsTest : public ReportingDatabaseTest {
protected:
    // The settings keys are created before the configuration is reloaded, and the test's own
    // values are set after the reload. A test that needs another value, such as a smaller size
    // limit, sets it again in its body.
    void SetUp() override {
        CreateWebReportsSettingsKeys("127.0.0.1");
        WebReportsConfiguration& configuration = WebReportsConfiguration::Instance();
        configuration.Reload();
        configuration.SetReportsValue("ArchivePath", archive_);
        configuration.SetReportsValue("ExePath", programs_);
        configuration.SetReportsValue("PDFEnable", "0");
        configuration.SetReportsValue("ScheduleActivityFileSize", "5");
        // Only the program folder is made here. The archive folder appears with the first run that
        // archives, and Runs reads a missing folder as no runs.
        std::filesystem::create_directories(programs_);
        PageTable::Instance().SetPageHandler("Main", WriteTestOverview);
        PageTable::Instance().SetPageHandler("CustomReport", WriteTestCustomReport);
        reportRows = 3;
        reportPadding.clear();
        database_.AddUser("ann", "no login", false);
        // The lambda captures the fixture, so it must be removed before the fixture goes; TearDown
        // does that. Tests that need a failing or missing sender install their own over it.
        InstallActivityMailSender([this](WebReportsDataContext&, const ActivityMail& mail) {
            SentMail sent{mail, ReadFile(mail.body.GetSystemPath()), std::string(), std::string(), std::string()};
            // An attachment is read only when the mail names one. An empty string can thus mean no
            // attachment or an empty file, and tests that care check the location as well.
            if (!mail.csvAttachment.IsEmpty()) sent.csv = ReadFile(mail.csvAttachment.GetSystemPath());
            if (!mail.pdfAttachment.IsEmpty()) sent.pdf = ReadFile(mail.pdfAttachment.GetSystemPath());
            if (!mail.htmlAttachment.IsEmpty()) sent.html = ReadFile(mail.htmlAttachment.GetSystemPath());
            mails_.push_back(sent);
        });
    }
    // The sender holds a pointer to this fixture and the page table outlives it, so both are reset
    // here; otherwise a later test could call into a destroyed object.
    void TearDown() override {
        InstallActivityMailSender(nullptr);
        PageTable::Instance().SetPageHandler("Main", nullptr);
        PageTable::Instance().SetPageHandler("CustomReport", nullptr);
    }

    // An overview activity of ann's that archives into the folder.
    ScheduledActivity Archiving(const std::string& folder, std::int32_t start, std::int32_t interval,
                                const std::string& format = "HTML") {
        // The start time is also the first attempt: the activity is due as soon as the clock has
        // passed it.
        ScheduledActivity activity("ann", ScheduledActivity::kOverview, "", start, 0, false);
        // An interval of -1 leaves the schedule interval unset, which makes an activity that runs
        // once; its next attempt is 0 afterwards.
        if (interval != -1) activity.SetScheduleInterval(interval);
        activity.SetArchiveOutput(true);
        activity.SetArchiveFolder(folder);
        // The format decides the name of the archived file: archive.html, archive.csv or
        // archive.pdf.
        activity.SetFormat(format);
        return activity;
    }
    // The activity is taken by value, so the number the store gives it lands on this copy and is
    // returned. The caller's object keeps its old number, and later changes to that object don't
    // reach the store.
    std::int32_t Add(ScheduledActivity activity) {
        Database().GetScheduledActivityStore().AddActivity(activity);
        return activity.GetID();
    }
    // The run folders of an activity folder, as seconds after kStart.
    std::vector<std::int64_t> Runs(const std::string& folder) const {
        std::vector<std::int64_t> runs;
        const std::string path = archive_ + "/" + folder;
        // directory_iterator throws on a missing folder, so an activity that has not archived
        // anything is answered here with an empty list.
        if (!std::filesystem::exists(path)) return runs;
        // stoll stops at the first character that is not a digit, so a folder named 1200000001-2
        // counts as second 1, just like 1200000001. Two runs in one second therefore show as {1,
        // 1}.
        for (const auto& entry : std::filesystem::directory_iterator(path))
            runs.push_back(std::stoll(entry.path().filename().string()) - kStart);
        // The order of directory entries is unspecified; sorting makes the list comparable and
        // puts the latest run last, where ArchivedFile looks for it.
        std::sort(runs.begin(), runs.end());
        return runs;
    }
    // Reads from the latest run and gives an empty string when there is none. The folder name is
    // rebuilt from the seconds alone, so a folder with a "-2" suffix is not the one that is read.
    std::string ArchivedFile(const std::string& folder, const std::string& name) const {
        const std::vector<std::int64_t> runs = Runs(folder);
        if (runs.empty()) return std::string();
        return ReadFile(archive_ + "/" + folder + "/" + std::to_string(kStart + runs.back()) + "/" + name);
    }
    // After Restart this is the new object, while database_ stays alive beside it. A store
    // reference taken from here before a second Restart would dangle, since that call replaces the
    // object, so tests fetch it again afterwards.
    WebReportsODBCDatabase& Database() { return restarted_ ? *restarted_ : database_; }
    // A new reporting-database object over the same database: what a
    // restarted server reads.
    void Restart() { restarted_ = std::make_unique<WebReportsODBCDatabase>(fixture_.GetConnectionString()); }
    // Sets the clock and makes exactly one scheduler pass; the clock then stands still until the
    // next call. The refreshed flag tells the pass that a data refresh has happened, which is what
    // activities set to run on change wait for.
    void CycleAt(std::int64_t seconds, bool refreshed = false) {
        clock_.SetSeconds(seconds);
        RunDueScheduledActivities(global_, Database(), refreshed);
    }
    // Writes a shell script into the configured program folder, so an activity can name it without
    // a path. The temporary stream closes at the end of its statement, which means the script is
    // complete before it is made executable.
    std::string MakeProgram(const std::string& name, const std::string& body) {
        const std::string path = programs_ + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), 0755);
        return path;
    }

    TemporaryInstallationRoot root_;
    test_support::TemporaryFolder temporary_{"vnt-activity-runs"};
    const std::string archive_ = temporary_.Path() + "/archive";
    const std::string programs_ = temporary_.Path() + "/programs";
    // The clock is declared before the object that installs it, so it is destroyed after it and
    // the installed clock stays valid for as long as it is in use.
    ManualReportsClock clock_{kStart};
    ScopedReportsClock installed_{clock_};
    // Restart leaves this alone and replaces only the database object, so whatever survives a
    // restart in these tests was read back from the database.
    NoSessionsGlobalState global_;
    // Null until the first Restart; Database() uses that to choose between the two objects.
    std::unique_ptr<WebReportsODBCDatabase> restarted_;
    std::vector<SentMail> mails_;
};

}  // namespace

TEST_F(ActivityRunsTest, DailyWeeklyIntervalAndOnceSchedulesFireAtTheirMomentsAcrossRestarts) {
    constexpr std::int64_t kDay = 86400;
    constexpr std::int64_t kWeek = 7 * kDay;
    // Only the first number is kept. The store numbers activities in sequence, so the checks below
    // reach the weekly, quarter-hour and once activities as daily + 1, + 2 and + 3.
    const std::int32_t daily = Add(Archiving("Daily", kStart + 3600, kDay));
    Add(Archiving("Weekly", kStart + 7200, kWeek));
    Add(Archiving("Quarter", kStart, 900));
    Add(Archiving("Once", kStart + 60, -1));

    CycleAt(kStart);       // due needs the attempt to have passed: nothing yet
    CycleAt(kStart + 1);   // the quarter-hour activity
    CycleAt(kStart + 1);   // a second pass in the same second runs nothing again
    CycleAt(kStart + 61);  // the once activity
    CycleAt(kStart + 901);
    // The server is down from +1000 to +2800: the missed quarter-hour runs are
    // not made up, one run follows at the first cycle and the phase is kept.
    Restart();
    // The attempts at +1800 and +2700 have both passed, yet one run is made. The next attempt
    // becomes +3600, on the original quarter-hour grid, and not +3700.
    CycleAt(kStart + 2800);
    // Two schedules meet here: the quarter-hour attempt and the first daily attempt both lie at
    // +3600.
    CycleAt(kStart + 3601);
    CycleAt(kStart + 3601);
    // Down again for a day.
    Restart();
    // The weekly activity's first attempt at +7200 fell into the time the server was down, so its
    // first run is made in this pass too.
    CycleAt(kStart + 3600 + kDay + 5);
    // The next attempt is counted from the schedule and not from the late run, so the five seconds
    // of delay are not carried on.
    EXPECT_EQ(Database().GetScheduledActivityStore().GetActivity(daily).GetNextAttempt(), kStart + 3600 + 2 * kDay);
    // And for a week.
    Restart();
    CycleAt(kStart + 7200 + kWeek + 1);
    CycleAt(kStart + 7200 + kWeek + 1);

    // Each pass that finds the activity due adds one folder, however many quarter hours have gone
    // by. The repeated passes at +1, at +3601 and at the end add none.
    EXPECT_EQ(Runs("Quarter"), (std::vector<std::int64_t>{1, 901, 2800, 3601, 3600 + kDay + 5, 7200 + kWeek + 1}));
    EXPECT_EQ(Runs("Once"), (std::vector<std::int64_t>{61}));
    EXPECT_EQ(Runs("Daily"), (std::vector<std::int64_t>{3601, 3600 + kDay + 5, 7200 + kWeek + 1}));
    EXPECT_EQ(Runs("Weekly"), (std::vector<std::int64_t>{3600 + kDay + 5, 7200 + kWeek + 1}));
    // The next attempts keep their phase: the next quarter hour, day and week.
    ScheduledActivityStore& store = Database().GetScheduledActivityStore();
    // The attempt seven days after +3600 lies before the last cycle at +7200 plus a week, so it
    // counts as used and the eighth day is next.
    EXPECT_EQ(store.GetActivity(daily).GetNextAttempt(), kStart + 3600 + 8 * kDay);
    EXPECT_EQ(store.GetActivity(daily + 1).GetNextAttempt(), kStart + 7200 + 2 * kWeek);
    EXPECT_EQ(store.GetActivity(daily + 2).GetNextAttempt(), kStart + 7200 + kWeek + 900);
    // An attempt of 0 means nothing more is scheduled, which is how an activity that runs once
    // ends.
    EXPECT_EQ(store.GetActivity(daily + 3).GetNextAttempt(), 0);
}

TEST_F(ActivityRunsTest, RefreshTriggeredActivitiesRunAfterARefreshOnly) {
    ScheduledActivity onRefresh = Archiving("Refresh", kStart, -1);
    // Archiving leaves the start as the next attempt, and that would make the activity due by the
    // clock at +10. With 0 only a refresh can trigger it.
    onRefresh.SetNextAttempt(0);
    onRefresh.SetRunOnChange(true);
    Add(onRefresh);
    ScheduledActivity later = Archiving("Later", kStart + 100, -1);
    later.SetNextAttempt(0);
    later.SetRunOnChange(true);
    Add(later);  // due after a refresh, but its start lies ahead: no files at all
    CycleAt(kStart + 10);
    CycleAt(kStart + 11, true);
    CycleAt(kStart + 12);
    CycleAt(kStart + 13, true);
    // Only the two passes marked as refreshed leave a run, and the passes at +10 and +12 leave
    // none.
    EXPECT_EQ(Runs("Refresh"), (std::vector<std::int64_t>{11, 13}));
    EXPECT_TRUE(Runs("Later").empty());
    // Last-run files are named by activity number, and this activity was added second.
    EXPECT_FALSE(std::filesystem::exists(archive_ + "/LastRunReports/2.dat"));
}

TEST_F(ActivityRunsTest, ActivitiesArchiveHTMLAndCSVAsTheCreatorSeesThem) {
    Add(Archiving("AsHTML", kStart, -1, "HTML"));
    Add(Archiving("AsCSV", kStart, -1, "CSV"));
    // The interval of 3600 seconds is what the trigger text turns into "every 1 hour".
    ScheduledActivity withTrigger = Archiving("WithTrigger", kStart, 3600, "HTML");
    withTrigger.SetIncludeTrigger(true);
    Add(withTrigger);
    CycleAt(kStart + 1);

    const std::string html = ArchivedFile("AsHTML", "archive.html");
    EXPECT_EQ(html.find("HTTP/"), std::string::npos);  // no HTTP head in an archive
    EXPECT_NE(html.find("Overview for ann"), std::string::npos) << html;
    EXPECT_NE(html.find("host-3"), std::string::npos);
    EXPECT_NE(html.find("Report created: Thu, Jan 10, 2008"), std::string::npos) << html;
    // One document head: the page started after the run's own head keeps it.
    EXPECT_EQ(std::count(html.begin(), html.end(), '\0'), 0);
    EXPECT_EQ(html.find("<head>"), html.rfind("<head>")) << html;
    // The creation line belongs in the body, so the head must close before it.
    EXPECT_LT(html.find("</head>"), html.find("Report created"));

    const std::string csv = ArchivedFile("AsCSV", "archive.csv");
    // The CSV is made from the same page, so a single "<" would show that some of its tags were
    // left in.
    EXPECT_EQ(csv.find("<"), std::string::npos) << csv;
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix. The date holds commas, and without the quotes the line would fall apart into several
    // fields.
    EXPECT_EQ(csv.rfind("\"Report created: ", 0), 0u) << csv;  // the creation line is one quoted field
    EXPECT_NE(csv.find("host-2"), std::string::npos) << csv;

    const std::string triggered = ArchivedFile("WithTrigger", "archive.html");
    EXPECT_NE(triggered.find("This report is scheduled to run every 1 hour."), std::string::npos) << triggered;
    // The last-run file holds the first pass: no creation line.
    const std::string lastRun = ReadFile(archive_ + "/LastRunReports/1.dat");
    // This check comes first because a missing file reads as empty, and the absence check after it
    // would then pass without proving anything.
    EXPECT_NE(lastRun.find("host-3"), std::string::npos);
    EXPECT_EQ(lastRun.find("Report created"), std::string::npos);
}

TEST_F(ActivityRunsTest, AnActivityThatDeliversOnChangeDeliversOnlyWhenTheReportChanged) {
    ScheduledActivity activity = Archiving("Changes", kStart, 60);
    // The activity still runs every minute; this setting makes delivery depend on whether the
    // report differs from the last-run file. The moving clock alone is no difference, as that file
    // holds no creation line.
    activity.SetActOnChange(true);
    Add(activity);
    // The first run has no earlier report to compare with, so it delivers.
    CycleAt(kStart + 1);
    CycleAt(kStart + 61);  // the same data: nothing delivered
    // A fourth row changes the page itself, so the next pass delivers again at +121.
    reportRows = 4;
    CycleAt(kStart + 121);
    std::filesystem::remove(archive_ + "/LastRunReports/1.dat");
    CycleAt(kStart + 181);  // no last-run file never equals a report
    EXPECT_EQ(Runs("Changes"), (std::vector<std::int64_t>{1, 121, 181}));
}

TEST_F(ActivityRunsTest, AReportLargerThanTheLimitIsCutAndSaysSo) {
    WebReportsConfiguration::Instance().SetReportsValue("ScheduleActivityFileSize", "1");
    reportPadding.assign(2 * 1024 * 1024, 'x');
    Add(Archiving("Large", kStart, -1));
    CycleAt(kStart + 1);
    const std::string archived = ArchivedFile("Large", "archive.html");
    // The limit of 1 stands for one megabyte, 1048576 bytes, and the archived file ends 54 bytes
    // below it, with the creation line and the notice already counted in.
    EXPECT_EQ(archived.size(), 1048522u);
    const std::size_t created = archived.find("Report created");
    const std::size_t notice = archived.find("Report is too large, and has been truncated.");
    ASSERT_NE(created, std::string::npos);
    ASSERT_NE(notice, std::string::npos);
    // The notice stands above the report and not at the cut, so the reader sees it first and the
    // cut cannot remove it.
    EXPECT_LT(created, notice);
    EXPECT_LT(notice, archived.find("Overview for ann"));
}

TEST_F(ActivityRunsTest, AnAlertHoldsItsHeadCreationLineAndTriggerButNoReport) {
    ScheduledActivity alert("ann", ScheduledActivity::kAlert, "", kStart, 0, false);
    alert.SetArchiveOutput(true);
    alert.SetArchiveFolder("Alerts");
    alert.SetFormat("HTML");
    alert.SetIncludeTrigger(true);
    alert.SetRelevanceOn(true);
    // The angle brackets, here and in the answer below, show whether the text is escaped on its
    // way into the archive.
    alert.SetRelevance("exists <script>");
    Add(alert);
    CycleAt(kStart + 1);  // the condition cannot be evaluated here: not due
    EXPECT_TRUE(Runs("Alerts").empty());
    // Run directly, as a due alert would be.
    const std::unique_ptr<WebReportsDataContext> context = global_.CreateDataContext(database_);
    ScheduledActivity stored = database_.GetScheduledActivityStore().GetActivity(1);
    // No condition was evaluated, so the answers are supplied by hand; the run only prints what
    // the activity holds.
    stored.SetLastAnswers({"a <b>"});
    RunScheduledActivity(*context, WebReportsUser::ForName("ann"), stored);
    const std::string archived = ArchivedFile("Alerts", "archive.html");
    EXPECT_NE(archived.find("Report created"), std::string::npos);
    EXPECT_NE(archived.find("This report only runs when the relevance condition is true."), std::string::npos);
    EXPECT_NE(archived.find("Relevance: exists &lt;script&gt;"), std::string::npos) << archived;
    EXPECT_NE(archived.find("Answer: a &lt;b&gt;"), std::string::npos) << archived;
    EXPECT_EQ(archived.find("Overview for"), std::string::npos);
    // Even without a report, the document must be closed properly.
    EXPECT_NE(archived.find("</html>"), std::string::npos);
}

TEST_F(ActivityRunsTest, TheMailCarriesTheReportItsLinksAndAttachments) {
    ScheduledActivity inline_ = Archiving("Mailed", kStart, -1, "HTML");
    inline_.SetEmailAddress("ann@example.com");
    // The options are bits: 1 puts the report in the mail, 2 adds the link to the current report
    // and 4 the link to the archived one. Their sum of 7 asks for all three.
    inline_.SetEmailOptions(1 | 2 | 4);
    // The activity's name is built from its type and number, so the first overview expands to
    // "Overview 1".
    inline_.SetEmailSubject("Report of <activitycreator>: <activityname>");
    inline_.SetEmailFrom("reports@example.com");
    // Here the placeholder becomes the run folder and file name in quotes. The whole text is then
    // escaped, which is why the body shows &quot; around the path, and the line ends in a break
    // tag.
    inline_.SetEmailDoc("Dear reader, see <reportfile>.");
    Add(inline_);
    ScheduledActivity attached("ann", ScheduledActivity::kOverview, "", kStart, 0, false);
    attached.SetFormat("CSV");
    attached.SetEmailAddress("bob@example.com");
    attached.SetEmailOptions(1 | 4);  // no archive: no archived-report link
    Add(attached);
    CycleAt(kStart + 1);
    // An assertion and not an expectation, because the lines below index into the list. The mails
    // come in the order the activities were added.
    ASSERT_EQ(mails_.size(), 2u);
    const SentMail& first = mails_[0];
    EXPECT_EQ(first.mail.recipients, "ann@example.com");
    EXPECT_EQ(first.mail.subject, "Report of ann: Overview 1");
    EXPECT_EQ(first.mail.sender, "reports@example.com");
    EXPECT_TRUE(first.mail.csvAttachment.IsEmpty());
    EXPECT_TRUE(first.mail.pdfAttachment.IsEmpty());
    // The activity's text is text in the mail, its placeholders expanded.
    EXPECT_NE(first.body.find("Dear reader, see &quot;" + std::to_string(kStart + 1) + "\\archive.html&quot;.<br />"),
              std::string::npos)
        << first.body;
    EXPECT_NE(first.body.find("archived report</a> at the time of this email."), std::string::npos);
    EXPECT_NE(first.body.find("SavedReportCode="), std::string::npos);
    EXPECT_NE(first.body.find("current report</a> using the latest data."), std::string::npos);
    EXPECT_NE(first.body.find("host-3"), std::string::npos);  // the report itself, inline
    // The archived-report link's code leads to the archived file for ann.
    const std::string code = first.body.substr(first.body.find("SavedReportCode=") + 16, 30);
    EXPECT_FALSE(code.empty());
    EXPECT_TRUE(first.mail.htmlAttachment.IsEmpty());

    const SentMail& second = mails_[1];
    EXPECT_EQ(second.body.find("host-"), std::string::npos);  // a CSV report goes as an attachment
    EXPECT_EQ(second.body.find("archived report"), std::string::npos);
    EXPECT_NE(second.csv.find("host-3"), std::string::npos);
}

// A custom report's page is its author's markup: included in the mail, it
// goes as the attached file, and the mail's own HTML holds only the
// activity's text and links.
TEST_F(ActivityRunsTest, ACustomReportGoesWithTheMailAsItsAttachment) {
    NoSessionsGlobalState global;
    WebReportsDataContext context(global, &database_);
    WebReport report;
    report.name = "Ann's custom";
    report.type = WebReport::kCustom;
    report.data = "<p>Custom body</p>";
    database_.GetStoredReportStore().AddReport(report, WebReportsUser::ForName("ann"), context);
    // The values are 1 (the report only) and 3 (the report and the current link). The number also
    // serves as folder suffix and as clock offset, so the two rounds run at +1 and +3 into
    // separate folders.
    for (const std::int32_t options : {1, 1 | 2}) {
        mails_.clear();
        ScheduledActivity custom("ann", ScheduledActivity::kStoredReport, std::to_string(StoredReportNumber(report.id)),
                                 kStart, 0, false);
        custom.SetFormat("HTML");
        custom.SetArchiveOutput(true);
        custom.SetArchiveFolder("Custom" + std::to_string(options));
        custom.SetEmailAddress("bob@example.com");
        custom.SetEmailOptions(options);
        custom.SetEmailDoc("See <b>this</b>.");
        Add(custom);
        // The activity of the first round ran once and is used up, so this pass sends exactly one
        // mail in either round.
        CycleAt(kStart + options);
        ASSERT_EQ(mails_.size(), 1u) << options;
        const SentMail& mail = mails_[0];
        // Not even a second document head may appear, as it would mean that the report page was
        // pasted into the mail.
        for (const char* markup : {"Custom body", "<script", "<form", "<html", "<head"})
            EXPECT_EQ(mail.body.find(markup), std::string::npos) << markup << " in " << mail.body;
        // The activity's own text is plain text in the mail: its tags are shown and not applied.
        EXPECT_NE(mail.body.find("See &lt;b&gt;this&lt;/b&gt;."), std::string::npos) << mail.body;
        // Both sides are true or false together: the link must be there with bit 2 and missing
        // without it.
        EXPECT_EQ(mail.body.find("current report</a>") != std::string::npos, (options & 2) != 0) << mail.body;
        EXPECT_NE(mail.html.find("<p>Custom body</p><script>steal()</script>"), std::string::npos) << mail.html;
        // The attachment is the archived report, byte for byte.
        EXPECT_EQ(mail.html, ArchivedFile("Custom" + std::to_string(options), "archive.html"));
        EXPECT_TRUE(mail.mail.csvAttachment.IsEmpty());
        EXPECT_TRUE(mail.mail.pdfAttachment.IsEmpty());
    }
    // Without the report in the mail, nothing is attached.
    mails_.clear();
    ScheduledActivity linksOnly("ann", ScheduledActivity::kStoredReport, std::to_string(StoredReportNumber(report.id)),
                                kStart, 0, false);
    linksOnly.SetFormat("HTML");
    linksOnly.SetEmailAddress("bob@example.com");
    // Bit 2 alone asks for the link to the current report and leaves the report itself out.
    linksOnly.SetEmailOptions(2);
    Add(linksOnly);
    CycleAt(kStart + 5);
    ASSERT_EQ(mails_.size(), 1u);
    EXPECT_TRUE(mails_[0].mail.htmlAttachment.IsEmpty());
    EXPECT_EQ(mails_[0].body.find("Custom body"), std::string::npos);
}

TEST_F(ActivityRunsTest, APDFActivityHandsItsOutputToTheMaker) {
    // The script expects the output path as its second argument and the header and footer as its
    // third and fourth. printf repeats its format for each value, so the two texts land on
    // separate lines, and the doubled percent sign writes a single one.
    const std::string maker = MakeProgram("fake-maker", "printf '%s\\n' \"$3\" \"$4\" > '" + temporary_.Path() +
                                                            "/maker-args'\nprintf '%%PDF-fake' > \"$2\"");
    WebReportsConfiguration::Instance().SetReportsValue("PDFEnable", "1");
    WebReportsConfiguration::Instance().SetReportsValue("PDFExe", maker);
    ScheduledActivity pdf = Archiving("AsPDF", kStart, -1, "PDF");
    pdf.SetOption("PDFHeader", "Weekly patches");
    pdf.SetOption("PDFFooter", "Confidential");
    pdf.SetEmailAddress("ann@example.com");
    pdf.SetEmailOptions(1);
    Add(pdf);
    CycleAt(kStart + 1);
    // These are the maker's bytes and not the page's HTML, so the run picked up the file the
    // program wrote.
    EXPECT_EQ(ArchivedFile("AsPDF", "archive.pdf"), "%PDF-fake");
    EXPECT_EQ(ReadFile(temporary_.Path() + "/maker-args"), "Weekly patches\nConfidential\n");
    ASSERT_EQ(mails_.size(), 1u);
    // With bit 1 set, a PDF report travels as an attachment, made of the same bytes as the
    // archived file.
    EXPECT_EQ(mails_[0].pdf, "%PDF-fake");
    // Without PDFEnable the output stays HTML (and is archived as PDF-named HTML).
    WebReportsConfiguration::Instance().SetReportsValue("PDFEnable", "0");
    Add(Archiving("AsPDFOff", kStart, -1, "PDF"));
    CycleAt(kStart + 2);
    EXPECT_NE(ArchivedFile("AsPDFOff", "archive.pdf").find("host-1"), std::string::npos);
}

TEST_F(ActivityRunsTest, ACustomProgramGetsExactlyItsArgumentsAndNoShell) {
    const std::string out = temporary_.Path() + "/custom";
    // Each argument is followed by a zero byte and not a newline, since one of the arguments
    // contains a newline itself. The script also copies the file named by its first argument and
    // ends with a code other than 0.
    MakeProgram("record", "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + out + "-args'\ncat \"$1\" > '" + out +
                              "-report'\nexit 3");
    ScheduledActivity custom("ann", ScheduledActivity::kOverview, "", kStart, 0, false);
    custom.SetFormat("HTML");
    custom.SetCustomOutput(true);
    custom.SetCustomExe("record");
    // The text mixes quotes, a line break and characters that mean something to a shell, so a
    // shell anywhere on the way would change the number or the content of the arguments.
    custom.SetCustomArgs("<reportfile> 'it''s' \"two words\" semi;colon \"new\nline\" $(touch pwned) `id` | x &");
    Add(custom);
    // The capture has to exist before the cycle, or the exit code's log line would be missed.
    LogCapture debug({"debug"});
    CycleAt(kStart + 1);  // exit code 3 is only logged
    const std::string all = ReadFile(out + "-args");
    std::vector<std::string> arguments;
    std::size_t start = 0;
    // Each round takes the text up to the next zero byte, so "a", zero, "b", zero gives two
    // arguments. Text after the last zero byte would be dropped.
    for (std::size_t end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
        arguments.push_back(all.substr(start, end - start));
    ASSERT_EQ(arguments.size(), 11u) << all;
    // The report file is a copy of the output, between quotes: one argument.
    EXPECT_EQ(arguments[0].rfind(SystemTemporaryDirectory().GetSystemPath(), 0), 0u) << arguments[0];
    // Only double quotes group words and are removed. Single quotes stay as ordinary characters,
    // and $(touch pwned) simply splits at its space into two arguments.
    EXPECT_EQ(std::vector<std::string>(arguments.begin() + 1, arguments.end()),
              (std::vector<std::string>{"'it''s'", "two words", "semi;colon", "new\nline", "$(touch", "pwned)", "`id`",
                                        "|", "x", "&"}));
    // The program could read the report through its first argument, so the copy was complete and
    // still in place while it ran.
    EXPECT_NE(ReadFile(out + "-report").find("host-3"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_TRUE(debug.HasLineStartingWith("Error: Background process \"record\" returned non-zero exit code: 3"));
}

TEST_F(ActivityRunsTest, ACustomProgramMustLieInTheProgramFolder) {
    const std::string outside = temporary_.Path() + "/outside";
    std::filesystem::create_directories(outside);
    std::ofstream(outside + "/tool") << "#!/bin/sh\ntouch '" << outside << "/ran'\n";
    // The tool is executable on purpose: if one of the names led to it, it would run and leave the
    // file "ran" behind.
    chmod((outside + "/tool").c_str(), 0755);
    std::filesystem::create_symlink(outside + "/tool", programs_ + "/linked");
    for (const char* name : {"../outside/tool", "linked", "/bin/sh"}) {
        ScheduledActivity custom("ann", ScheduledActivity::kOverview, "", kStart, 0, false);
        custom.SetCustomOutput(true);
        custom.SetCustomExe(name);
        // The number is at least 1, so using it as the clock offset puts the pass after the
        // activity's start.
        const std::int32_t number = Add(custom);
        // "../outside/tool" stays inside as programs/outside/tool, which does
        // not exist; the link leads out; "/bin/sh" is programs/bin/sh. The
        // run fails, and the failure is kept with the activity.
        CycleAt(kStart + number);
        EXPECT_NE(Database().GetScheduledActivityStore().GetActivity(number).GetOption("LastRunFailure"), "") << name;
        // Removed so that the next round's pass finds only its own activity.
        Database().GetScheduledActivityStore().DeleteActivities({number});
    }
    EXPECT_FALSE(std::filesystem::exists(outside + "/ran"));
}

// A run the server's stop cuts (the stop noted while it runs, its mail then
// failing as a PDF maker finds no page once the listener is closed) is no
// failure of its report: no failure is kept, its attempt goes back, no
// further activity starts, and after the restart it runs.
TEST_F(ActivityRunsTest, ARunCutByTheServersStopRunsAgainAfterTheRestart) {
    ScheduledActivity mailed = Archiving("Cut", kStart, 3600);
    mailed.SetEmailAddress("ann@example.com");
    mailed.SetEmailOptions(1);
    const std::int32_t cut = Add(mailed);
    Add(Archiving("After", kStart, 3600));
    InstallActivityMailSender([](WebReportsDataContext&, const ActivityMail&) {
        // The stop is noted before the exception is thrown, so the error reaches the scheduler
        // when the server already counts as stopping. That order makes this a cut run and not a
        // failed one.
        NoteServerStopping();
        throw ExceptionPL("The report page could not be fetched: net::ERR_CONNECTION_REFUSED");
    });
    LogCapture debug({"debug"});
    CycleAt(kStart + 1);
    // The note is process-wide. Left set, it would keep the passes below, and those of later
    // tests, from starting a run.
    NoteServerStopping(false);
    ScheduledActivityStore& store = Database().GetScheduledActivityStore();
    EXPECT_EQ(store.GetActivity(cut).GetOption("LastRunFailure"), "");
    // An attempt is moved on before its run starts, so a cut run has to put the old value back to
    // be due again.
    EXPECT_EQ(store.GetActivity(cut).GetNextAttempt(), kStart) << "the attempt goes back";
    EXPECT_TRUE(Runs("After").empty()) << "no run starts once the server stops";
    EXPECT_TRUE(debug.HasLineStartingWith("Scheduled activity " + std::to_string(cut) +
                                          " was cut by the server's stop; it runs again after the next start."));

    Restart();
    InstallActivityMailSender([this](WebReportsDataContext&, const ActivityMail& mail) {
        mails_.push_back(
            SentMail{mail, ReadFile(mail.body.GetSystemPath()), std::string(), std::string(), std::string()});
    });
    CycleAt(kStart + 2);
    // The first sender threw without recording anything, so this mail can only come from the pass
    // after the restart.
    ASSERT_EQ(mails_.size(), 1u) << "run again after the start";
    EXPECT_EQ(Database().GetScheduledActivityStore().GetActivity(cut).GetOption("LastRunFailure"), "");
    EXPECT_EQ(Database().GetScheduledActivityStore().GetActivity(cut).GetNextAttempt(), kStart + 3600);
    // This activity's attempt was not touched by the stopped pass, so it is still due at +2.
    EXPECT_EQ(Runs("After").size(), 1u);
}

TEST_F(ActivityRunsTest, AFailedRunIsNotRepeatedAfterARestart) {
    ScheduledActivity failing("ann", ScheduledActivity::kOverview, "", kStart, 0, false);
    // With an hourly interval, the used-up attempt shows as a next attempt of +3600 and not as 0.
    failing.SetScheduleInterval(3600);
    failing.SetCustomOutput(true);
    // No program of this name is in the program folder, so the run fails when it gets to its
    // custom output.
    failing.SetCustomExe("missing-program");
    Add(failing);
    CycleAt(kStart + 1);
    const std::string failure = Database().GetScheduledActivityStore().GetActivity(1).GetOption("LastRunFailure");
    EXPECT_NE(failure, "");
    Restart();
    CycleAt(kStart + 2);  // the attempt was used up before the run: not run again
    // The same text as before shows that the pass after the restart neither cleared the failure
    // nor replaced it.
    EXPECT_EQ(Database().GetScheduledActivityStore().GetActivity(1).GetOption("LastRunFailure"), failure);
    EXPECT_EQ(Database().GetScheduledActivityStore().GetActivity(1).GetNextAttempt(), kStart + 3600);
}

TEST_F(ActivityRunsTest, ActivitiesOfADeletedOrReadOnlyCreatorAreSwitchedOff) {
    database_.AddUser("bob", "no login", false);
    database_.AddUser("carl", "no login", false);
    // This setting makes carl read-only. The creator "gone" is never added as a user and stands
    // for a deleted one.
    database_.AddUserSetting("carl", "ReadOnlyUser", "1");
    const auto of = [](const std::string& creator, const std::string& folder) {
        ScheduledActivity activity(creator, ScheduledActivity::kOverview, "", kStart, 0, false);
        activity.SetArchiveOutput(true);
        // One folder for each creator, so the runs can be told apart.
        activity.SetArchiveFolder(folder);
        return activity;
    };
    const ScheduledActivity bobs = of("bob", "Bob");
    const ScheduledActivity carls = of("carl", "Carl");
    const ScheduledActivity gones = of("gone", "Gone");
    const std::int32_t bob = Add(bobs);
    const std::int32_t carl = Add(carls);
    const std::int32_t gone = Add(gones);
    CycleAt(kStart + 1);
    EXPECT_EQ(Runs("Bob").size(), 1u);
    EXPECT_TRUE(Runs("Carl").empty());
    EXPECT_TRUE(Runs("Gone").empty());
    ScheduledActivityStore& store = Database().GetScheduledActivityStore();
    EXPECT_FALSE(store.GetActivity(bob).IsDisabled());
    // A run that is merely refused or fails leaves its activity enabled; a creator who may not run
    // activities switches it off.
    EXPECT_TRUE(store.GetActivity(carl).IsDisabled());
    EXPECT_TRUE(store.GetActivity(gone).IsDisabled());
}

TEST_F(ActivityRunsTest, NothingRunsWhileErrorsAreListed) {
    Add(Archiving("Blocked", kStart, -1));
    // The error alone is not yet in the list that the scheduler looks at, so the collecting call
    // below is needed.
    global_.SetBackgroundError("Background thread threw exception: lost");
    global_.CollectErrors();  // moves it into the list
    CycleAt(kStart + 1);
    EXPECT_TRUE(Runs("Blocked").empty());
    global_.ClearErrors();
    CycleAt(kStart + 2);
    // The blocked pass did not use up the attempt, so this activity, which runs once, still runs
    // at the first pass after the errors are cleared.
    EXPECT_EQ(Runs("Blocked"), (std::vector<std::int64_t>{2}));
}

TEST_F(ActivityRunsTest, TheArchiveKeepsWhatItsLimitAllows) {
    struct Case {
        const char* kind;
        std::int32_t limit;
        std::vector<std::int64_t> kept;  // of run folders at +1..+5, each 600 KB, the oldest 7 days old
    };
    // In bytes, a file is 614400: two make 1228800, above 1048576, so a space limit of 1 keeps
    // one. Three make 1843200, below 2097152, and four make 2457600, above it. An unknown kind of
    // limit removes nothing.
    const std::vector<Case> cases = {
        {"count", 3, {3, 4, 5}},       {"space", 1, {5}},  // 0.6 MB + 0.6 MB is not below 1 MB
        {"space", 2, {3, 4, 5}},                           // 1.8 MB is below 2 MB, 2.4 MB is not
        {"time", 86400, {2, 3, 4, 5}}, {"other", 1, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        // The previous case has removed some folders, so each case starts again from five new
        // ones.
        std::filesystem::remove_all(archive_ + "/Limited");
        for (int run = 1; run <= 5; ++run) {
            const std::string folder = archive_ + "/Limited/" + std::to_string(kStart + run);
            std::filesystem::create_directories(folder);
            std::ofstream(folder + "/archive.html") << std::string(600 * 1024, 'x');
            // Run 1 is made seven days old and the others one hour, so a time limit of 86400
            // seconds removes only the first.
            const auto written =
                std::filesystem::file_time_type::clock::now() - std::chrono::hours(run == 1 ? 24 * 7 : 1);
            // Set after the file is written, because creating a file inside a folder updates the
            // folder's own write time.
            std::filesystem::last_write_time(folder, written);
        }
        // The folders carry real write times, so the test clock moves to the real present. Left at
        // kStart in 2008, it would put them in the future and none would be too old.
        clock_.SetSeconds(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count());
        ScheduledActivity activity = Archiving("Limited", kStart, -1);
        activity.SetLimitArchiveOn(true);
        activity.SetLimitArchiveType(c.kind);
        // The same number goes into all three limits, and the kind set above decides which one
        // counts.
        activity.SetLimitArchiveCount(c.limit);
        activity.SetLimitArchiveSpace(c.limit);
        activity.SetLimitArchiveTime(c.limit);
        LimitActivityArchive(activity);
        EXPECT_EQ(Runs("Limited"), c.kept) << c.kind << " " << c.limit;
    }
}

TEST_F(ActivityRunsTest, PlaceholdersOfTheActivityTexts) {
    ScheduledActivity activity("ann", ScheduledActivity::kAlert, "", kStart, 0, false);
    // The activity is not stored, so its number is set by hand; it appears in the name "Alert 7".
    activity.SetID(7);
    activity.SetFormat("CSV");
    activity.SetOption("Loop", "<activityoption-Loop>");
    const std::unique_ptr<WebReportsDataContext> context = global_.CreateDataContext(database_);
    const WebReportsUser user = WebReportsUser::ForName("ann");
    struct Case {
        const char* text;
        const char* file;
        const char* expanded;
    };
    // The report file comes out in one pair of double quotes whether the text had double quotes,
    // single quotes or none around it, and an empty path leaves an empty pair. An option that is
    // not set expands to nothing, and a placeholder without its closing bracket stays as text.
    const Case cases[] = {
        {"\"<reportfile>\" '<reportfile>' <reportfile>", "/tmp/r", "\"/tmp/r\" \"/tmp/r\" \"/tmp/r\""},
        {"<reportfile>", "", "\"\""},
        {"by <activitycreator> for <activityname>", "", "by ann for Alert 7"},
        {"format <activityoption-Format>, none <activityoption-Absent>.", "", "format CSV, none ."},
        {"open <activityoption-Format and more", "", "open <activityoption-Format and more"},
        {"<activityoption-Loop>", "", ""},  // expands into itself: bounded, then left as it is
    };
    for (const Case& c : cases) {
        const std::string expanded = ExpandActivityPlaceholders(c.text, *context, user, activity, c.file);
        // Checked apart from the table, because the expected result is the placeholder itself.
        if (std::string(c.text) == "<activityoption-Loop>")
            EXPECT_EQ(expanded, "<activityoption-Loop>");
        else
            EXPECT_EQ(expanded, c.expanded) << c.text;
    }
    // In a program's argument text a value cannot close the quotes around it.
    activity.SetOption("Tricky", "a\" \"b");
    // Each quote in the value becomes a tilde, so the value a" "b stays inside the surrounding
    // quotes as a~ ~b. Inserted unchanged, it would read as two arguments.
    EXPECT_EQ(ExpandActivityPlaceholders("\"<activityoption-Tricky>\"", *context, user, activity, "",
                                         PlaceholderValues::QuoteSafe),
              "\"a~ ~b\"");
}

TEST_F(ActivityRunsTest, TheDisabledNoticeGoesOnlyForAnEnabledMailingActivity) {
    struct Case {
        std::int32_t type;
        const char* parameters;
        bool email;
        bool disabled;
        const char* body;  // nullptr: no mail
    };
    // The store numbers the activities from 1 in the order of this table, which is where the 1, 2
    // and 4 in the texts come from. No report 12 is stored, so the third case has no first
    // sentence and only the closing one remains.
    const Case cases[] = {
        {ScheduledActivity::kAlert, "", true, false, "Alert 1 has been disabled."},
        {ScheduledActivity::kStoredReport, "bob/Weekly patches/1", true, false,
         "Scheduled activity 2 has been disabled.  It runs the report 'Weekly patches' created by user 'bob'."},
        {ScheduledActivity::kStoredReport, "12", true, false, ""},
        {ScheduledActivity::kAction, "Enterprise/77", true, false,
         "Scheduled activity 4 has been disabled.  It reported on Action 77."},
        {ScheduledActivity::kOverview, "", false, false, nullptr},
        {ScheduledActivity::kOverview, "", true, true, nullptr},
    };
    const std::unique_ptr<WebReportsDataContext> context = global_.CreateDataContext(database_);
    for (const Case& c : cases) {
        ScheduledActivity activity("ann", c.type, c.parameters, kStart, 0, c.disabled);
        // Setting an address is enough to turn mail output on; without one the activity mails
        // nothing and gets no notice.
        if (c.email) activity.SetEmailAddress("ann@example.com");
        const std::int32_t number = Add(activity);
        mails_.clear();
        SendActivityDisabledNotice(*context, number, true);
        if (c.body == nullptr) {
            EXPECT_TRUE(mails_.empty()) << number;
            continue;
        }
        ASSERT_EQ(mails_.size(), 1u) << number;
        EXPECT_EQ(mails_[0].body,
                  std::string(c.body) + "  This email has been automatically generated by the Web Reports service.");
        EXPECT_EQ(mails_[0].mail.subject, "Web Reports Scheduled Activity " + std::to_string(number) + " disabled");
        EXPECT_EQ(mails_[0].mail.sender, "WebReportsSystem");
        EXPECT_FALSE(mails_[0].mail.csvAttachment.IsEmpty());
    }
    mails_.clear();
    // Activity 1 did get a notice above, so only the flag can hold this one back.
    SendActivityDisabledNotice(*context, 1, false);  // not asked to send
    SendActivityDisabledNotice(*context, 99, true);  // not held
    EXPECT_TRUE(mails_.empty());
}

// One activity's failure (here: no mail sender) ends its own run: it is kept
// with that activity for its page, the activities after it still run, and
// nothing goes into the error list that would hold back every activity.
TEST_F(ActivityRunsTest, AFailingActivityStopsOnlyItself) {
    // Removes the sender that SetUp installed, so an activity that mails has nothing to deliver
    // through.
    InstallActivityMailSender(nullptr);
    ScheduledActivity mailing("ann", ScheduledActivity::kOverview, "", kStart, 0, false);
    mailing.SetEmailAddress("ann@example.com");
    const std::int32_t failing = Add(mailing);
    Add(Archiving("After", kStart, -1));
    CycleAt(kStart + 1);
    EXPECT_EQ(Runs("After"), (std::vector<std::int64_t>{1}));
    // An entry in this list would stop all scheduled runs until it is cleared, so one activity's
    // failure must stay out of it.
    EXPECT_TRUE(global_.HasNoErrors());
    ScheduledActivityStore& store = Database().GetScheduledActivityStore();
    const std::string failure = store.GetActivity(failing).GetOption("LastRunFailure");
    EXPECT_NE(failure.find("Background thread"), std::string::npos) << failure;
    // A run that succeeds clears it.
    ScheduledActivity again = store.GetActivity(failing);
    // There is still no sender, so mail has to be off for this run to succeed.
    again.SetEmailOutput(false);
    again.SetArchiveOutput(true);
    again.SetArchiveFolder("Again");
    again.SetScheduleInterval(3600);
    // The activity ran once and was used up, so it needs a new attempt before the pass at +3 can
    // find it due.
    again.SetNextAttempt(kStart + 2);
    // The copy written back still holds the failure text, so it is the successful run that clears
    // it, not this update.
    store.UpdateActivity(again);
    CycleAt(kStart + 3);
    EXPECT_EQ(Runs("Again").size(), 1u);
    EXPECT_EQ(store.GetActivity(failing).GetOption("LastRunFailure"), "");
}

// Runs in one second get folders of their own: the second "-2" after its
// seconds, never a failure to make the folder.
TEST_F(ActivityRunsTest, RunFoldersOfOneSecondNeverCollide) {
    const ScheduledActivity activity = Archiving("Busy", kStart, -1);
    clock_.SetSeconds(kStart + 5);
    // The activity is not stored and nothing runs here; only the making of the folder is tried,
    // three times with the clock standing still.
    const FileLocation first = MakeArchiveRunFolder(activity);
    const FileLocation second = MakeArchiveRunFolder(activity);
    const FileLocation third = MakeArchiveRunFolder(activity);
    EXPECT_EQ(first.GetLeafName(), std::to_string(kStart + 5));
    EXPECT_EQ(second.GetLeafName(), std::to_string(kStart + 5) + "-2");
    EXPECT_EQ(third.GetLeafName(), std::to_string(kStart + 5) + "-3");
    EXPECT_TRUE(std::filesystem::is_directory(second.GetSystemPath()));
    // Two activities archiving into one folder in the same second both run.
    Add(Archiving("Shared", kStart, -1));
    Add(Archiving("Shared", kStart, -1));
    CycleAt(kStart + 1);
    // Both folders count as second 1, since Runs ignores what follows the digits.
    EXPECT_EQ(Runs("Shared"), (std::vector<std::int64_t>{1, 1}));
    EXPECT_TRUE(global_.HasNoErrors());
}

// A stored report's activity runs only while its report is open to its
// creator, by the rule of the report page: another user's private template
// or custom report, one made private after a run, and one that is gone are
// not rendered at all; the run keeps the reason, archives, mails and runs
// nothing, and runs again once the report is open again.
TEST_F(ActivityRunsTest, AStoredReportNotOpenToTheCreatorRunsNothing) {
    database_.AddUser("bob", "no login", false);
    const std::unique_ptr<WebReportsDataContext> context = global_.CreateDataContext(database_);
    StoredReportStore& reports = database_.GetStoredReportStore();
    // Stores a report of bob's and returns it with its id, which the activities need. A template
    // keeps its page as URL parameters, a custom report keeps markup. The names all begin with
    // "Bob report", so a check can look for that in the failure texts.
    const auto store = [&](std::int32_t type, bool isPublic) {
        WebReport report;
        report.name = "Bob report " + std::to_string(type) + (isPublic ? " shared" : " private");
        report.type = type;
        report.isPublic = isPublic;
        if (type == WebReport::kTemplate)
            report.urlParameters = "FilterName=Bob%20filter&page=Main";
        else
            report.data = "<p>Custom body</p>";
        reports.AddReport(report, WebReportsUser::ForName("bob"), *context);
        return report;
    };
    // Every activity made here belongs to ann, whoever owns the report. The hourly interval makes
    // it due again in the later passes, and it archives and mails so that a refused run can be
    // seen to do neither.
    const auto activityOf = [&](const WebReport& report, const std::string& folder) {
        ScheduledActivity activity("ann", ScheduledActivity::kStoredReport,
                                   std::to_string(StoredReportNumber(report.id)), kStart, 0, false);
        activity.SetScheduleInterval(3600);
        activity.SetArchiveOutput(true);
        activity.SetArchiveFolder(folder);
        activity.SetFormat("HTML");
        activity.SetEmailAddress("ann@example.com");
        activity.SetEmailOptions(1);
        return Add(activity);
    };
    const std::int32_t privateTemplate = activityOf(store(WebReport::kTemplate, false), "PrivateTemplate");
    const std::int32_t privateCustom = activityOf(store(WebReport::kCustom, false), "PrivateCustom");
    // Kept in a variable because the test changes who may open it later on.
    WebReport shared = store(WebReport::kTemplate, true);
    const std::int32_t onShared = activityOf(shared, "Shared");
    // No report with this number is stored, so it stands for one that has been deleted.
    ScheduledActivity gone("ann", ScheduledActivity::kStoredReport, "99", kStart, 0, false);
    gone.SetArchiveOutput(true);
    gone.SetArchiveFolder("Gone");
    const std::int32_t onGone = Add(gone);

    const auto failure = [&](std::int32_t number) {
        return Database().GetScheduledActivityStore().GetActivity(number).GetOption("LastRunFailure");
    };
    CycleAt(kStart + 1);
    EXPECT_TRUE(Runs("PrivateTemplate").empty());
    EXPECT_TRUE(Runs("PrivateCustom").empty());
    EXPECT_TRUE(Runs("Gone").empty());
    EXPECT_EQ(Runs("Shared"), (std::vector<std::int64_t>{1}));
    EXPECT_NE(ArchivedFile("Shared", "archive.html").find("host-3"), std::string::npos);
    ASSERT_EQ(mails_.size(), 1u);  // the shared report's only
    EXPECT_NE(mails_[0].body.find("host-3"), std::string::npos);
    for (const std::int32_t number : {privateTemplate, privateCustom, onGone}) {
        // A private report and a missing one give the same reason, and the report's name is left
        // out of it, so ann learns nothing about what bob keeps.
        EXPECT_NE(failure(number).find("is not open to ann"), std::string::npos) << failure(number);
        EXPECT_EQ(failure(number).find("Bob report"), std::string::npos) << "the report is not named";
        // The last-run file is written from the rendered page, so its absence shows that rendering
        // did not start.
        EXPECT_FALSE(std::filesystem::exists(GetLastRunFileLocation(number).GetSystemPath())) << number;
    }
    EXPECT_EQ(failure(onShared), "");
    EXPECT_TRUE(global_.HasNoErrors());

    // Its owner makes the shared report private: its next run is refused.
    shared.isPublic = false;
    // The report is changed as bob, its owner; ann's activity stays as it was.
    reports.UpdateReport(shared, WebReportsUser::ForName("bob"));
    mails_.clear();
    // The shared activity's next attempt is +3600. The two private ones are due in this pass as
    // well and are refused again.
    CycleAt(kStart + 3601);
    EXPECT_EQ(Runs("Shared"), (std::vector<std::int64_t>{1}));
    EXPECT_TRUE(mails_.empty());
    EXPECT_NE(failure(onShared).find("is not open to ann"), std::string::npos) << failure(onShared);
    // Unlike an activity whose creator is read-only or gone, this one stays enabled, and that lets
    // it resume by itself.
    EXPECT_FALSE(Database().GetScheduledActivityStore().GetActivity(onShared).IsDisabled());
    // Shared again, it runs again and the reason goes.
    shared.isPublic = true;
    reports.UpdateReport(shared, WebReportsUser::ForName("bob"));
    CycleAt(kStart + 7201);
    // The refused attempt at +3601 is not made up: the list goes straight from the first run to
    // the one at +7201.
    EXPECT_EQ(Runs("Shared"), (std::vector<std::int64_t>{1, 7201}));
    EXPECT_EQ(failure(onShared), "");
}
