// The windows driven as a person would, on the offscreen platform: the
// controls, the reporters, the pages of the full interface, the About page,
// the minimal report and the choice between the two faces. Each window is
// kept as a PNG under the build folder's test-artefacts.

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Diagnostics/Checks/InstallationSettings.h"
#include "Diagnostics/Interface/AboutPage.h"
#include "Diagnostics/Interface/BrowserStart.h"
#include "Diagnostics/Interface/DiagnosticsApplication.h"
#include "Diagnostics/Interface/MainDialog.h"
#include "Diagnostics/Interface/MinimalDialog.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Windows/Controls/Testing/ModalDriver.h"
#include "Windows/Registry/Registry.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace {

using controls_test::SaveWindowGrab;

// Runs the events that are due: timers of 0 ms, such as the first idle moment.
void ProcessEvents() {
    // Posted events go first, then whatever else is due. A dialog's first idle run hangs on a
    // timer, so nothing of it happens until a test calls this or otherwise runs the event loop.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// A check that answers what it is told.
class ScriptedCheck : public DiagnosticTest {
public:
    // The failure flag decides how a result other than 0 counts: true makes it a failure with a
    // red LED, false a warning with a yellow one. Code 0 passes either way.
    ScriptedCheck(std::string title, bool failure, std::int32_t code)
        : DiagnosticTest(std::move(title), "scripted_check", failure), code_(code) {}
    std::int32_t Run() override {
        ++runs;
        return code_;
    }
    // Only code 5 has a text of its own. Other codes, such as 77 and 9 below, fall through to the
    // base class and show its "Unknown test result".
    std::string ResultText(std::int32_t code) const override {
        return code == 5 ? "five went wrong" : DiagnosticTest::ResultText(code);
    }
    int runs = 0;

private:
    std::int32_t code_;
};

// The desktop's opener (xdg-open) with a browser of the test's: it runs as on
// a desktop of no known kind without a display, so it starts what BROWSER
// names with the address. The test's browser writes each address it is
// given into a file; another browser may be named instead.
class OpenedLinks {
public:
    // The old values are saved before the first change, since the destructor can restore only what
    // was read here. An empty browser selects the recording script; a path given instead leaves
    // the links file unwritten.
    explicit OpenedLinks(const std::string& browser = "") {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        // The script appends, so the addresses of several clicks gather in one file, one per line
        // in the order the scripts ran. The file must be made executable below, as the opener runs
        // it as a program.
        const std::string recorder =
            folder_.Write("browser", "#!/bin/sh\nprintf '%s\\n' \"$1\" >>'" + folder_.Path("links") + "'\n");
        ::chmod(recorder.c_str(), 0755);
        ::setenv("XDG_CURRENT_DESKTOP", "X-Generic", 1);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("BROWSER", browser.empty() ? recorder.c_str() : browser.c_str(), 1);
    }
    // A variable that was not set is removed again rather than set to an empty text, because the
    // two differ for programs that only ask whether it exists. The folder is still there at this
    // point: members go after this body.
    ~OpenedLinks() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name, value->c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        }
    }
    // A copy would restore the environment a second time, perhaps over changes made since.
    OpenedLinks(const OpenedLinks&) = delete;
    OpenedLinks& operator=(const OpenedLinks&) = delete;

    // The addresses opened so far, once there are count of them (or after a
    // minute).
    std::vector<std::string> Links(std::size_t count) {
        std::vector<std::string> links;
        // Waiting this way keeps the event loop running, which the QProcess behind the opener
        // needs to report its end. The outcome of the wait is dropped: after a timeout the list is
        // simply shorter than count, so callers check its size before they index it.
        static_cast<void>(QTest::qWaitFor(
            [&] {
                links = Read();
                return links.size() >= count;
            },
            60000));
        return links;
    }

private:
    // Each variable the constructor changes has to be named here, or its change would leak into
    // the tests that follow in the same process.
    static constexpr const char* kVariables[] = {"XDG_CURRENT_DESKTOP", "DISPLAY", "WAYLAND_DISPLAY", "BROWSER"};

    // Reads the whole file anew on each poll. Before the first address is written there is no
    // file; the stream then fails at once and the list is empty, which Links takes as "not yet".
    std::vector<std::string> Read() const {
        std::vector<std::string> links;
        std::ifstream file(folder_.Path("links"));
        for (std::string line; std::getline(file, line);) links.push_back(line);
        return links;
    }

    test_support::TemporaryFolder folder_{"vnt-browser"};
    // No value means the variable was not set. The name pointers refer to the literals of
    // kVariables and so stay valid.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// Renders the widget into an image and reads one pixel in the widget's own coordinates, so a test
// can compare it with the pixel of the source picture that should have landed there.
QRgb PixelOf(QWidget& widget, QPoint at) { return widget.grab().toImage().pixel(at); }
QRgb StripPixel(int x, int y) { return CLed::Strip().pixel(x, y); }

// ASSERT_TRUE needs a function returning void and leaves only this helper: the test that called it
// is marked failed but goes on running.
void PutNumber(const std::string& key, const std::string& name, std::uint32_t value) {
    ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, key));
    ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, key, name, value));
}
void PutText(const std::string& key, const std::string& name, const std::string& text) {
    ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, key));
    ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, StringPL(key), StringPL(name), StringPL(text)));
}

// An installation with nothing installed; the gather service's report is
// there, so that no check waits for it.
class DiagnosticWindows : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("VNT_SYSTEMD_UNIT_DIR", (root_.Path() + "/units").c_str(), 1);
        ::unsetenv("VNT_SYSTEMCTL");
        PutNumber(kGatherServiceKeyPath, "ConnectivityTestResult", 24);
        // The flags belong to the process, not to a dialog. Without this reset only the first test
        // to show a dialog would see its idle run, and results would depend on the order of the
        // tests.
        CVNTDiagnosticsDlg::ForgetFirstIdleRun();
        CMinimalDiagnosticDialog::ForgetFirstIdleRun();
    }
    // A new fixture object, and with it a new root, is made for each test. Being a member, it is
    // ready before SetUp takes its path.
    TemporaryInstallationRoot root_;
};

// A page of rows over scripted checks.
class ScriptedPage : public TestRowsPage {
public:
    // The page works on pointers to checks that are locals of the test. They are declared before
    // the page, so they outlive it.
    explicit ScriptedPage(const std::vector<DiagnosticTest*>& tests) : TestRowsPage(nullptr) {
        auto* layout = new QVBoxLayout(this);
        auto* grid = new QGridLayout;
        layout->addLayout(grid);
        layout->addWidget(resultsBox_);
        AddRows(grid, 0, tests);
    }
    using TestRowsPage::RunRows;
};

}  // namespace

TEST(DiagnosticControls, LedDrawsItsCellOfTheStrip) {
    CLed led;
    led.resize(24, 24);
    led.show();
    // Colour 16, mode 0: the first cell of the second row, bright green; mode 1
    // the cell beside it. The cell is centred in a larger client area.
    led.SetLed(CLed::Green, CLed::Lit, CLed::Round);
    // A 16-pixel cell in a 24-pixel client area starts at (24 - 16) / 2 = 4, so its middle is at 4
    // + 8 = 12. In the strip, green's row starts at y = 16 and its middle is at 16 + 8.
    EXPECT_EQ(PixelOf(led, {4 + 8, 4 + 8}), StripPixel(8, 16 + 8));
    EXPECT_EQ(qGreen(StripPixel(8, 16 + 8)), 255);
    led.SetLed(CLed::Green, CLed::Dark, CLed::Round);
    EXPECT_EQ(PixelOf(led, {4 + 8, 4 + 8}), StripPixel(16 + 8, 16 + 8));
    // If the lit and dark cells looked the same here, the two comparisons above could not tell one
    // mode from the other.
    EXPECT_NE(StripPixel(16 + 8, 16 + 8), StripPixel(8, 16 + 8));
    led.SetLed(CLed::Yellow, CLed::Disabled, CLed::Square);
    // The mode picks the column and colour and shape pick the row: Disabled gives x = 32, Yellow
    // gives y = 32 and Square adds 64, the height of four rows.
    EXPECT_EQ(PixelOf(led, {4 + 8, 4 + 8}), StripPixel(32 + 8, 32 + 64 + 8));
    // The strip's magenta is transparent: the corner shows the background.
    EXPECT_EQ(StripPixel(0, 0), CLed::kTransparent);
    EXPECT_NE(PixelOf(led, {4, 4}), CLed::kTransparent);
    SaveWindowGrab(led, "diagnostics-led");

    EXPECT_EQ(CLed::TargetSquare({24, 24}), QRect(4, 4, 16, 16));
    // An odd remainder rounds down: (25 - 16) / 2 gives 4. The height fits exactly, so y is 0.
    EXPECT_EQ(CLed::TargetSquare({25, 16}), QRect(4, 0, 16, 16));
    // One side too small is enough to give up centring on both: a height of 30 alone would give y
    // = 7, yet the expected square starts at (0, 0).
    EXPECT_EQ(CLed::TargetSquare({10, 30}), QRect(0, 0, 16, 16)) << "smaller than the cell: from the corner";
    CLed small;
    small.setFixedSize(10, 10);
    small.show();
    small.SetLed(CLed::Red, CLed::Lit, CLed::Round);
    EXPECT_EQ(PixelOf(small, {8, 8}), StripPixel(8, 8)) << "clipped by the window";
}

TEST(DiagnosticControls, HelpLinkButtonShowsItsLinkAndClicks) {
    CHelpLinkButton button;
    button.show();
    EXPECT_EQ(button.size(), QSize(16, 16));
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
    button.SetToolTipText("http://support.example/cgi-bin/kbdirect.pl?vntproblem=no_client");
    EXPECT_EQ(button.ToolTipText().toStdString(), "http://support.example/cgi-bin/kbdirect.pl?vntproblem=no_client");
    // The spy records only what is emitted after it is connected, so it has to be made before the
    // click.
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    // Black parts of the picture show the background; the rest is the picture.
    const QImage drawn = button.grab().toImage();
    // Makes sure that the picture's corner really is black; otherwise the next check would say
    // nothing about black being left out.
    EXPECT_EQ(CHelpLinkButton::Picture().pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_NE(drawn.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(drawn.pixel(8, 2), CHelpLinkButton::Picture().pixel(8, 2));
}

TEST(DiagnosticControls, EditSelectsAllOnControlAAndATripleClick) {
    CMyEdit edit(CMyEdit::Lines::Multiple);
    edit.resize(300, 120);
    edit.setPlainText("first line\nsecond line\nthird line");
    edit.show();
    // selectedText puts one separator character in place of each line break, so its length can be
    // compared with that of toPlainText: 10 + 1 + 11 + 1 + 10 = 33 here.
    auto selected = [&] { return edit.textCursor().selectedText().size(); };
    const int all = static_cast<int>(edit.toPlainText().size());

    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selected(), all);

    // A third click at the point of the double click, soon after it.
    qint64 elapsed = 0;
    // The edit reads the time since the double click from this function, so the test sets the time
    // itself and does not depend on how fast the machine runs.
    edit.SetElapsedClock([&] { return elapsed; });
    const QPoint point(30, 8);
    edit.textCursor().clearSelection();
    // A new cursor has no selection. Setting it drops what Ctrl+A selected, which would otherwise
    // satisfy the triple-click check without any click.
    edit.setTextCursor(QTextCursor(edit.document()));
    QTest::mouseDClick(edit.viewport(), Qt::LeftButton, {}, point);
    EXPECT_TRUE(edit.IsStopwatchRunning());
    QTest::mousePress(edit.viewport(), Qt::LeftButton, {}, point);
    QTest::mouseRelease(edit.viewport(), Qt::LeftButton, {}, point);
    EXPECT_EQ(selected(), all);
    // The third click uses the stopwatch up; a fourth click needs a new double click before it can
    // select all.
    EXPECT_FALSE(edit.IsStopwatchRunning());

    // A pixel away: not all.
    edit.setTextCursor(QTextCursor(edit.document()));
    QTest::mouseDClick(edit.viewport(), Qt::LeftButton, {}, point);
    QTest::mousePress(edit.viewport(), Qt::LeftButton, {}, point + QPoint(1, 0));
    QTest::mouseRelease(edit.viewport(), Qt::LeftButton, {}, point + QPoint(1, 0));
    // Less than all rather than nothing, because the double click may leave a word selected.
    EXPECT_LT(selected(), all);

    // Long after the double click: not all, and the stopwatch is stopped, so
    // a later click does not select all either.
    edit.setTextCursor(QTextCursor(edit.document()));
    QTest::mouseDClick(edit.viewport(), Qt::LeftButton, {}, point);
    elapsed = 10000;
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, point);
    EXPECT_LT(selected(), all);
    EXPECT_FALSE(edit.IsStopwatchRunning());
    // With the clock back at 0 a stopwatch still running would accept this click as the third one.
    // That not all is selected shows that the late click really ended the wait.
    elapsed = 0;
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, point);
    EXPECT_LT(selected(), all);
}

TEST(DiagnosticReporters, LedRowLightsOneLedAndTellsWhy) {
    CMyEdit title;
    CLed pass;
    CLed problem;
    CLedReporter reporter(&title, &pass, &problem);
    std::string details;
    // A reporter with no check attached is a valid state: it runs nothing, counts nothing, and
    // Reset still gives the problem LED its default red.
    EXPECT_EQ(reporter.RunTests(details), TestCounts{}) << "no test";
    reporter.Reset();
    EXPECT_EQ(problem.LedColour(), CLed::Red);

    ScriptedCheck passing("Passing check", true, 0);
    reporter.Attach(&passing);
    EXPECT_EQ(title.toPlainText().toStdString(), "Passing check");
    // Attaching already shows the check's title and sets both LEDs to their colours, dark, before
    // anything has run.
    EXPECT_EQ(pass.LedColour(), CLed::Green);
    EXPECT_EQ(pass.LedMode(), CLed::Dark);
    EXPECT_EQ(reporter.RunTests(details), TestCounts{});
    EXPECT_EQ(pass.LedMode(), CLed::Lit);
    EXPECT_EQ(problem.LedMode(), CLed::Dark);
    EXPECT_EQ(details, "");

    ScriptedCheck warning("Warning check", false, 5);
    reporter.Attach(&warning);
    EXPECT_EQ(problem.LedColour(), CLed::Yellow);
    EXPECT_EQ(problem.LedMode(), CLed::Dark);
    // TestCounts holds failures first and warnings second, so {0, 1} is a single warning. The same
    // result code 5 would count as {1, 0} on a check whose failure flag is true.
    EXPECT_EQ(reporter.RunTests(details), (TestCounts{0, 1}));
    EXPECT_EQ(problem.LedColour(), CLed::Yellow);
    EXPECT_EQ(problem.LedMode(), CLed::Lit);
    EXPECT_EQ(pass.LedMode(), CLed::Dark);
    // A passing check leaves the details untouched; a problem adds a block that opens with an
    // empty line, which sets it off from text before it. Lines end in \r\n here, unlike the plain
    // \n read back from the text boxes.
    EXPECT_EQ(details, "\r\n\r\nTest Failed: Warning check\r\nReason: five went wrong");

    ScriptedCheck unknown("Odd check", true, 77);
    reporter.Attach(&unknown);
    EXPECT_EQ(reporter.RunTests(details), (TestCounts{1, 0}));
    EXPECT_EQ(problem.LedColour(), CLed::Red);
    // details still holds the text of the warning before this run, so only its end is compared.
    EXPECT_TRUE(details.ends_with("\r\nReason: Unknown test result"));

    // Has to exist before the link is opened: the opener is a child process and takes over the
    // environment as it is when it starts.
    OpenedLinks opened;
    reporter.OpenHelpLink();
    const std::vector<std::string> links = opened.Links(1);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_TRUE(links[0].ends_with("?vntproblem=scripted_check")) << links[0];
}

TEST(DiagnosticReporters, RichEditReportInColours) {
    QTextEdit edit;
    edit.show();
    CRichEditReporter empty(&edit);
    // "Ok" stands for a run without problems, and a run of no checks is one. The second report
    // below has problems, so the word is missing there.
    EXPECT_EQ(empty.RunTests(), TestCounts{});
    EXPECT_EQ(edit.toPlainText().toStdString(), "Ok\n");

    edit.clear();
    ScriptedCheck passing("Passing", true, 0);
    ScriptedCheck failing("Failing", true, 5);
    ScriptedCheck warning("Warning", false, 9);
    CRichEditReporter reporter(&edit);
    reporter.Attach(&passing);
    reporter.Attach(&failing);
    reporter.Attach(&warning);
    EXPECT_EQ(reporter.RunTests(), (TestCounts{1, 1}));
    // Three checks and three runs in all: the passing one runs too, though it leaves no text in
    // the report.
    EXPECT_EQ(passing.runs + failing.runs + warning.runs, 3);
    const std::string text = edit.toPlainText().toStdString();
    EXPECT_EQ(text,
              "\n[FAILED]\nTest Failed: Failing\nReason: five went wrong\n"
              "\n[WARNING]\nTest Failed: Warning\nReason: Unknown test result\n\n");
    // The format a cursor reports is that of the character before it, hence the + 1 to read the
    // first letter of the word. Positions in the std::string match those in the document only
    // because the text is plain ASCII.
    auto colourAt = [&](const std::string& word) {
        QTextCursor cursor(edit.document());
        cursor.setPosition(static_cast<int>(text.find(word)) + 1);
        return cursor.charFormat().foreground().color();
    };
    EXPECT_EQ(colourAt("FAILED"), kReportRed);
    EXPECT_EQ(colourAt("WARNING"), kReportYellow);
    // Only the bracketed tag takes the colour of the problem; the lines that explain it go back to
    // black.
    EXPECT_EQ(colourAt("Test Failed: Failing"), kReportBlack);
    SaveWindowGrab(edit, "diagnostics-rich-edit-report");
}

TEST(DiagnosticReporters, PageRowsAndTheirSummary) {
    ScriptedCheck a("First", true, 0);
    ScriptedCheck b("Second", true, 0);
    ScriptedPage clean({&a, &b});
    clean.RunRows();
    EXPECT_EQ(clean.ResultsBox()->toPlainText().toStdString(), "Result\n----------\n2 out of 2 tests passed");

    ScriptedCheck failing("Failing", true, 5);
    ScriptedCheck warning("Warning", false, 5);
    ScriptedPage mixed({&a, &failing, &warning, &b});
    mixed.RunRows();
    // A warning counts as not passed, just like a failure: 4 checks less 1 failure and 1 warning
    // leave 2. Checks that pass appear only in that number.
    EXPECT_EQ(mixed.ResultsBox()->toPlainText().toStdString(),
              "Test Failed: Failing\nReason: five went wrong\n\n"
              "Test Failed: Warning\nReason: five went wrong\n\n"
              "Result\n----------\n2 out of 4 tests passed");
    EXPECT_EQ(mixed.Rows()[1].problemLed->LedColour(), CLed::Red);
    EXPECT_EQ(mixed.Rows()[2].problemLed->LedColour(), CLed::Yellow);
    EXPECT_EQ(mixed.Rows()[2].problemLed->LedMode(), CLed::Lit);
    // Each run starts from dark LEDs.
    mixed.RunRows();
    EXPECT_EQ(mixed.Rows()[0].passLed->LedMode(), CLed::Lit);
    EXPECT_EQ(mixed.Rows()[0].problemLed->LedMode(), CLed::Dark);

    OpenedLinks opened;
    // Row 3 belongs to the last check, b. Rows keep the order of the list given to the page,
    // whatever the results were.
    EXPECT_EQ(mixed.Rows()[3].helpButton->ToolTipText().toStdString(), b.HelpLink());
    QTest::mouseClick(mixed.Rows()[3].helpButton, Qt::LeftButton);
    EXPECT_EQ(opened.Links(1), std::vector<std::string>{b.HelpLink()});
}

TEST_F(DiagnosticWindows, FullInterfaceRunsTheChosenTab) {
    CVNTDiagnosticsDlg dialog;
    EXPECT_EQ(dialog.windowTitle().toStdString(), "VNTDiagnostics");
    ASSERT_EQ(dialog.Tabs()->count(), 4);
    EXPECT_EQ(dialog.Tabs()->tabText(0).toStdString(), "Server");
    EXPECT_EQ(dialog.Tabs()->tabText(3).toStdString(), "About");
    EXPECT_EQ(dialog.ServerPage()->Rows().size(), 12u);
    EXPECT_EQ(dialog.ServicesPage()->Rows().size(), 8u);
    EXPECT_EQ(dialog.WebReportsPage()->Rows().size(), 1u);
    EXPECT_EQ(dialog.ServerPage()->Rows()[0].titleBox->toPlainText().toStdString(), "VNT Root Server Running");
    EXPECT_EQ(dialog.ServerPage()->AccountLine()->toPlainText().toStdString(), "") << "nothing runs before showing";

    // The first idle moment after showing runs the Server page once.
    dialog.show();
    // Showing the window only schedules the run; the box stays empty until events are processed.
    EXPECT_TRUE(dialog.ServerPage()->ResultsBox()->toPlainText().isEmpty());
    ProcessEvents();
    EXPECT_EQ(dialog.ServerPage()->AccountLine()->toPlainText().toStdString(), "Server logged in as: SYSTEM");
    const std::string serverResults = dialog.ServerPage()->ResultsBox()->toPlainText().toStdString();
    EXPECT_NE(serverResults.find("Test Failed: VNT Root Server Running\nReason: The service does not exist"),
              std::string::npos)
        << serverResults;
    // Only the total is fixed here, so the number of passes is left out of the comparison.
    EXPECT_TRUE(serverResults.ends_with(" out of 12 tests passed")) << serverResults;
    EXPECT_EQ(dialog.ServerPage()->Rows()[0].problemLed->LedMode(), CLed::Lit);
    SaveWindowGrab(dialog, "diagnostics-full-server");
    // An emptied box makes a second run visible: if hiding and showing the dialog ran the checks
    // again, there would be text in it.
    dialog.ServerPage()->ResultsBox()->clear();
    dialog.hide();
    dialog.show();
    ProcessEvents();
    EXPECT_TRUE(dialog.ServerPage()->ResultsBox()->toPlainText().isEmpty()) << "once per process";

    // Choosing a tab runs its checks; About runs nothing.
    dialog.Tabs()->SelectPage(1);
    // Read straight after choosing the tab, with no events processed in between, so SelectPage
    // must finish the checks before it returns. Seven of the eight checks fail, which leaves 8 - 7
    // = 1 passed.
    EXPECT_EQ(dialog.ServicesPage()->ResultsBox()->toPlainText().toStdString(),
              "Test Failed: ReportIngest Service Installed\nReason: The service does not exist\n\n"
              "Test Failed: ReportIngest Service Running\nReason: The service does not exist\n\n"
              "Test Failed: SiteLoader Service Installed\nReason: The service does not exist\n\n"
              "Test Failed: SiteLoader Service Running\nReason: The service does not exist\n\n"
              "Test Failed: Mirror Gather Service Installed\nReason: The service does not exist\n\n"
              "Test Failed: Mirror Gather Service Running\nReason: The service does not exist\n\n"
              "Test Failed: Services Log Into Their Databases\nReason: The services' database is not set up: DSN of "
              "HKLM\\Software\\Vantrel\\Veroridira Dezovu\\Database is not set\n\n"
              "Result\n----------\n1 out of 8 tests passed");
    SaveWindowGrab(dialog, "diagnostics-full-services");
    dialog.Tabs()->SelectPage(2);
    EXPECT_EQ(dialog.WebReportsPage()->StatusLine()->text().toStdString(),
              "WebReports does not appear to be installed.");
    EXPECT_TRUE(dialog.WebReportsPage()->ResultsBox()->toPlainText().isEmpty()) << "nothing runs";
    EXPECT_EQ(dialog.WebReportsPage()->Rows()[0].passLed->LedMode(), CLed::Dark);
    // The page looks at this value on each run, not just when it is built, so a refresh is enough
    // to notice the installation. Refresh acts on the tab now chosen.
    PutNumber(kServerKeyPath, "VNTWebReportsInstalled", 1);
    QTest::mouseClick(dialog.RefreshButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.WebReportsPage()->StatusLine()->text().toStdString(),
              "WebReports is installed; testing installation.");
    EXPECT_EQ(dialog.WebReportsPage()->ResultsBox()->toPlainText().toStdString(),
              "Test Failed: VNT Web Reports Server Running\nReason: The service does not exist\n\n"
              "Result\n----------\n0 out of 1 tests passed");
    SaveWindowGrab(dialog, "diagnostics-full-web-reports");
    // Emptied so that text in it after choosing About would give away a run of another page.
    dialog.ServicesPage()->ResultsBox()->clear();
    dialog.Tabs()->SelectPage(3);
    EXPECT_TRUE(dialog.ServicesPage()->ResultsBox()->toPlainText().isEmpty());
    EXPECT_EQ(dialog.AboutPage()->VersionLine()->text().toStdString(), "VNT Diagnostics Version 7.0.9.110");
    SaveWindowGrab(dialog, "diagnostics-full-about");

    // The status pages of the root server, with the port read at the click.
    PutText(kServerKeyPath, "Port", "8052");
    OpenedLinks opened;
    QTest::mouseClick(dialog.ServicesPage()->GatherStatusButton(), Qt::LeftButton);
    // Waits for the first address before the second click. Each click starts an opener process of
    // its own, and two running side by side could write their lines in either order, while the
    // comparison below expects a fixed one.
    ASSERT_EQ(opened.Links(1).size(), 1u);
    QTest::mouseClick(dialog.ServicesPage()->DownloadStatusButton(), Qt::LeftButton);
    EXPECT_EQ(opened.Links(2),
              (std::vector<std::string>{"http://127.0.0.1:8052/cgi-bin/vivazododuvo/vntgathermirrornew.exe",
                                        "http://127.0.0.1:8052/cgi-bin/vivazododuvo/vntmirrorrequest.exe"}));
    QTest::mouseClick(dialog.ServerPage()->Rows()[1].helpButton, Qt::LeftButton);
    const std::vector<std::string> links = opened.Links(3);
    // Stops here if the third address never came, as links[2] would then read past the end.
    ASSERT_EQ(links.size(), 3u);
    EXPECT_TRUE(links[2].ends_with("?vntproblem=client_register_failed"));
}

TEST_F(DiagnosticWindows, TheWindowShowsEveryCheckTitleWhole) {
    CVNTDiagnosticsDlg dialog;
    dialog.show();
    // The element type is spelled out because the two pages are different classes, from which a
    // braced list could not deduce a common pointer type.
    for (const TestRowsPage* page :
         std::initializer_list<const TestRowsPage*>{dialog.ServerPage(), dialog.ServicesPage()}) {
        for (const auto& row : page->Rows()) {
            const QString title = row.titleBox->toPlainText();
            // Measures the title in the box's own font and compares it with the minimum width, not
            // the current one, so the title stays whole even when the window is made as small as
            // it goes.
            EXPECT_GE(row.titleBox->minimumWidth(), row.titleBox->fontMetrics().horizontalAdvance(title))
                << title.toStdString();
        }
    }
    EXPECT_GE(dialog.width(), dialog.minimumSizeHint().width());
}

TEST_F(DiagnosticWindows, ABrowserThatCannotBeStartedIsSaidSo) {
    CVNTDiagnosticsDlg dialog;
    PutText(kServerKeyPath, "Port", "8052");
    const std::string link = "http://127.0.0.1:8052/cgi-bin/vivazododuvo/vntgathermirrornew.exe";
    struct Case {
        const char* what;
        std::string browser;
        std::string reason;  // a line of the message that gives the reason
    };
    const test_support::TemporaryFolder folder("vnt-failing-browser");
    // The script writes to standard error with a log prefix and ends with 1. The reason expected
    // in the message is the same line without the prefix, indented by four blanks.
    const std::string failing =
        folder.Write("browser", "#!/bin/sh\necho '[12:34:5678/90:ERROR:start.cc:1] Cannot run here.' >&2\nexit 1\n");
    ASSERT_EQ(::chmod(failing.c_str(), 0755), 0);
    std::vector<Case> cases = {
        // The opener runs, and so does the browser it is told of, which ends
        // at once with a failure of its own.
        {"a browser that fails", failing, "    Cannot run here."},
        // The opener finds no browser at all.
        {"no browser", "/nonexistent/browser", "xdg-open: no method available for opening '" + link + "'"},
    };
    // Added only where it can happen: chromium has to be installed and the test has to run as
    // root, since the refusal depends on that user.
    if (std::filesystem::exists("/usr/bin/chromium") && ::geteuid() == 0) {
        // The real case: chromium as root without a display.
        cases.push_back({"chromium as root", "/usr/bin/chromium", "Running as root without --no-sandbox"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so the environment is restored before the next case names its
        // own browser.
        OpenedLinks opened(c.browser);
        controls_test::ModalDriver driver;
        // Set up before the click because the message box is modal: once it is open, the code that
        // opened it waits until something closes it.
        driver.ThenMessage();
        QTest::mouseClick(dialog.ServicesPage()->GatherStatusButton(), Qt::LeftButton);
        // The failure is known only when the opener has ended, some time after the click has
        // returned. The wait runs the event loop in which that end is noticed and the box appears.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !driver.Messages().empty(); }, 60000));
        ASSERT_EQ(driver.Messages().size(), 1u);
        const std::string& message = driver.Messages()[0];
        // The text taken from the box has plain \n, while BrowserFailureMessage itself returns
        // \r\n, as the next test shows.
        EXPECT_NE(message.find("No browser could be started for\n" + link + "\n"), std::string::npos) << message;
        EXPECT_NE(message.find("The browser's start failed:"), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_EQ(message.find("[12:34"), std::string::npos) << "the log prefix is dropped: " << message;
    }
}

TEST(DiagnosticBrowserStart, TheLastDistinctLinesWithoutLogPrefixes) {
    const QByteArray output =
        "/usr/bin/chromium: 9: [: 25243918336: unexpected operator\n"
        "[14759:14759:1227/125858.228527:ERROR:content/zygote_host_impl_linux.cc:103] Running as root without "
        "--no-sandbox is not supported.\n"
        "\n"
        "/usr/bin/chromium: 9: [: 25243918336: unexpected operator\n"
        "[14782:14782:1227/125858.330888:ERROR:content/zygote_host_impl_linux.cc:103] Running as root without "
        "--no-sandbox is not supported.\n"
        "xdg-open: no method available for opening 'http://x/'\n";
    // The two chromium lines differ only in their prefixes, so prefixes must be removed before
    // repeats are looked for. Seven lines in, one blank and two repeats out, leaves three. The
    // "[:" inside the first line stays, as it is not at the start.
    EXPECT_EQ(BrowserFailureLines(output),
              (std::vector<std::string>{"/usr/bin/chromium: 9: [: 25243918336: unexpected operator",
                                        "Running as root without --no-sandbox is not supported.",
                                        "xdg-open: no method available for opening 'http://x/'"}));
    // At most four lines are kept, the last ones, still in the order they were written: of five
    // distinct lines, "a" is dropped.
    EXPECT_EQ(BrowserFailureLines("a\nb\nc\nd\ne\n"), (std::vector<std::string>{"b", "c", "d", "e"}));
    EXPECT_TRUE(BrowserFailureLines("\n  \n").empty());

    const std::string asRoot = BrowserFailureMessage("http://x/", {"It failed."}, true);
    EXPECT_NE(asRoot.find("    It failed.\r\n"), std::string::npos);
    EXPECT_NE(asRoot.find("This tool runs as root"), std::string::npos);
    // The hint about root must be absent altogether for an ordinary user, so the search is for the
    // bare word.
    EXPECT_EQ(BrowserFailureMessage("http://x/", {"It failed."}, false).find("root"), std::string::npos);
    // With no lines there is no reason to quote, and the message says instead that nothing is
    // there to open addresses with.
    EXPECT_NE(BrowserFailureMessage("http://x/", {}, false).find("no program to open web addresses with"),
              std::string::npos);
}

TEST(DiagnosticAbout, OneLightRunsBackAndForthAndTheOtherMirrorsIt) {
    CAboutTabDialog about;
    EXPECT_EQ(about.Timer().interval(), 200);
    EXPECT_TRUE(about.Timer().isActive());
    // From here on only the calls to Tick below move the lights; the timer can no longer add a
    // step in between.
    about.Timer().stop();
    // Gives the positions of the lit LEDs within a group of five, 0 to 4. A list, not a single
    // number, so that two lit at once or none would show. LEDs 0 to 4 are one row, 5 to 9 the
    // other.
    auto lit = [&](int first) {
        std::vector<int> on;
        for (int i = first; i < first + 5; ++i)
            if (about.Led(i)->LedMode() == CLed::Lit) on.push_back(i - first);
        return on;
    };
    EXPECT_EQ(lit(0), std::vector<int>{0});
    EXPECT_EQ(lit(5), std::vector<int>{4});
    EXPECT_EQ(about.Led(0)->LedColour(), CLed::Green);
    EXPECT_EQ(about.Led(9)->LedColour(), CLed::Red);
    // The rows always add up to 4: after the first tick 1 and 3, after the fourth 4 and 0. At each
    // end the light turns round without staying there for a second tick.
    const int top[] = {1, 2, 3, 4, 3, 2, 1, 0, 1};
    const int bottom[] = {3, 2, 1, 0, 1, 2, 3, 4, 3};
    for (int tick = 0; tick < 9; ++tick) {
        about.Tick();
        EXPECT_EQ(lit(0), std::vector<int>{top[tick]}) << tick;
        EXPECT_EQ(lit(5), std::vector<int>{bottom[tick]}) << tick;
    }
    // Nine ticks were made, so the step has passed the end of the round and stands at 9 - 8 = 1,
    // in line with the last entries of both tables.
    EXPECT_EQ(about.Step(), 1) << "eight ticks make the round";
    EXPECT_EQ(about.Led(3)->LedColour(), CLed::Green) << "each keeps its colour";
}

TEST_F(DiagnosticWindows, MinimalReportAndTheWayToTheFullInterface) {
    CMinimalDiagnosticDialog dialog;
    EXPECT_EQ(dialog.windowTitle().toStdString(), "VNTDiagnostics");
    dialog.show();
    ProcessEvents();
    const std::string report = dialog.Report()->toPlainText().toStdString();
    EXPECT_TRUE(report.starts_with("Testing server...\n[FAILED]\nTest Failed: VNT Root Server Running\n")) << report;
    EXPECT_NE(report.find("Testing services...\n[FAILED]\nTest Failed: ReportIngest Service Installed\n"),
              std::string::npos)
        << report;
    // Without web reports the note is followed at once by the result.
    EXPECT_NE(report.find("Web Reports not installed, skipping tests.\n\nResult\n----------\n"), std::string::npos)
        << report;
    EXPECT_TRUE(
        report.ends_with("\nOne or more failures were encountered during testing. The Vantrel Viravoziri "
                         "system may not function properly until these problems are resolved. Please view "
                         "the Full Interface for more details."))
        << report;
    QTextCursor last(dialog.Report()->document());
    // Goes to the end and one character back, so the format read belongs to a character within the
    // closing sentence.
    last.movePosition(QTextCursor::End);
    last.movePosition(QTextCursor::Left);
    EXPECT_EQ(last.charFormat().foreground().color(), kReportRed);
    SaveWindowGrab(dialog, "diagnostics-minimal");
    EXPECT_TRUE(CMinimalDiagnosticDialog::HasRunAtFirstIdle());
    EXPECT_FALSE(CVNTDiagnosticsDlg::HasRunAtFirstIdle()) << "the two faces keep their own flags";

    // "Full Interface": the report closes, then the tabbed dialog shows and
    // runs the Server checks on its own first idle moment.
    bool reportHidden = false;
    std::string serverResults;
    // Scheduled before the click, because the click does not return until the full dialog has
    // closed. The timer fires inside that dialog's modal loop, the only place where the test can
    // look at it and close it.
    QTimer::singleShot(0, [&] {
        reportHidden = !dialog.isVisible();
        auto* full = dynamic_cast<CVNTDiagnosticsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(full, nullptr);
        // A second timer, queued from within the first, lets the dialog's own idle run come before
        // the results are read. full is captured by value, since it is a local of the outer lambda
        // and gone by then; the test's locals are still alive.
        QTimer::singleShot(0, [&, full] {
            serverResults = full->ServerPage()->ResultsBox()->toPlainText().toStdString();
            // Ends the modal loop, which lets the mouseClick below return; without it the test
            // would hang.
            full->accept();
        });
    });
    QTest::mouseClick(dialog.FullInterfaceButton(), Qt::LeftButton);
    EXPECT_TRUE(reportHidden);
    EXPECT_EQ(dialog.result(), CMinimalDiagnosticDialog::kFullInterfaceResult);
    EXPECT_TRUE(serverResults.ends_with(" out of 12 tests passed")) << serverResults;
}

TEST(DiagnosticApplication, TheSwitchChoosesTheFace) {
    // The switch needs its slash and its exact name, in any case and at any place among other
    // switches. A value after a colon, as in "/minimalUI:yes", makes it something else, and so
    // does one more letter.
    const struct {
        std::string commandLine;
        bool full;
    } cases[] = {{"", true},
                 {"/minimalUI", false},
                 {"/MINIMALUI", false},
                 {"/x /minimalui /y:1", false},
                 {"/minimalUI:yes", true},
                 {"minimalUI", true},
                 {"/minimalUIx", true}};
    // Only builds the object, which is where the choice is made. Run is not called, so no dialog
    // opens.
    for (const auto& c : cases) EXPECT_EQ(CVNTDiagnosticsApp(c.commandLine).IsFullInterface(), c.full) << c.commandLine;
}
