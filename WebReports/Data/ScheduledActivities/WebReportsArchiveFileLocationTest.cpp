/*
 * Exercises archive locations against real folders on disk. The fixture points ArchivePath into a
 * temporary folder and installs a clock that stands still, so run folder names are known
 * beforehand and runs made in one test collide unless the code keeps them apart. A typical test
 * builds a location, writes a text to its scratch file, calls Save and then looks at the disk with
 * std::filesystem, independently of the code under test.
 */
#include "WebReports/Data/ScheduledActivities/WebReportsArchiveFileLocation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "WebReports/Base/Configuration/ConfigurationTestSupport.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Data/ScheduledActivities/ScheduledActivity.h"

namespace {

// Members are built in the order they are declared and destroyed in reverse, and two pairs depend
// on it: archive_ is made from temporary_, and installed_ from clock_, which has to outlive it.
class ArchiveLocationTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateWebReportsSettingsKeys("localhost");
        WebReportsConfiguration::Instance().Reload();
        // The archive folder is only named here, not created, so the tests can see whether the
        // code under test makes it.
        WebReportsConfiguration::Instance().SetReportsValue("ArchivePath", archive_);
    }
    ScheduledActivity Activity(const std::string& folder, const std::string& format) {
        ScheduledActivity activity("ann", ScheduledActivity::kOverview, "", 0, 0, false);
        activity.SetArchiveFolder(folder);
        activity.SetFormat(format);
        return activity;
    }
    static void Fill(const WebReportsArchiveFileLocation& location, const std::string& text) {
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before a following Save copies it.
        std::ofstream(location.GetTemporaryLocation().GetSystemPath()) << text;
    }
    bool LiesInside(const FileLocation& path) const {
        // Follows the links in the part of the path that exists and tidies the rest as text, so a
        // path that leaves the root through a link is seen where it really leads.
        const std::string real = std::filesystem::weakly_canonical(path.GetSystemPath()).string();
        // The closing slash keeps a sibling such as "archive2" from passing as a folder inside
        // "archive".
        const std::string root = std::filesystem::weakly_canonical(archive_).string() + "/";
        return real.rfind(root, 0) == 0;
    }
    static std::string Read(const std::string& path) {
        // A file that is missing reads as an empty text, so a report that was not saved shows up
        // as a failed comparison with the text expected.
        std::ifstream in(path);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    TemporaryInstallationRoot root_;
    test_support::TemporaryFolder temporary_{"vnt-archive"};
    const std::string archive_ = temporary_.Path() + "/archive";
    ManualReportsClock clock_{1200000000};  // 2008-01-10 21:20:00 UTC
    ScopedReportsClock installed_{clock_};
};

}  // namespace

TEST_F(ArchiveLocationTest, ARunIsSavedInItsRunFolderUnderTheActivityFolder) {
    const ScheduledActivity activity = Activity("Weekly", "HTML");
    WebReportsArchiveFileLocation location(activity, WebReportsArchiveFileLocation::PERMANENT);
    EXPECT_EQ(location.GetDirectoryName(), "1200000000");
    EXPECT_EQ(location.GetFileName(), "archive.html");
    // The run folder is made with the location, under a name no other run has.
    EXPECT_TRUE(std::filesystem::is_directory(archive_ + "/Weekly/1200000000"));
    Fill(location, "<p>report</p>");
    location.Save();
    EXPECT_EQ(Read(archive_ + "/Weekly/1200000000/archive.html"), "<p>report</p>");
    // Nothing but the archive file is left in the run folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(archive_ + "/Weekly/1200000000"),
                            std::filesystem::directory_iterator()),
              1);
    // The path is noted before the move, after which the location should no longer be asked. The
    // braces below end the new owner's life at once, so the next check sees the disk after the
    // last copy is gone.
    const std::string scratch = location.GetTemporaryLocation().GetSystemPath();
    EXPECT_TRUE(std::filesystem::exists(scratch));
    { WebReportsArchiveFileLocation gone = std::move(location); }
    EXPECT_FALSE(std::filesystem::exists(scratch));  // the scratch file goes with the last copy
}

TEST_F(ArchiveLocationTest, FileNamesFollowTheExactFormat) {
    for (const auto& [format, name] : std::vector<std::pair<const char*, const char*>>{{"CSV", "archive.csv"},
                                                                                       {"HTML", "archive.html"},
                                                                                       {"PDF", "archive.pdf"},
                                                                                       {"pdf", "archive.dat"},
                                                                                       {"", "archive.dat"}}) {
        // Every round uses folder "F" in the same second, so the five locations get run folders
        // from "1200000000" to "1200000000-5". Lower-case "pdf" is no known format and gets the
        // ".dat" name.
        WebReportsArchiveFileLocation location(Activity("F", format), WebReportsArchiveFileLocation::PERMANENT);
        EXPECT_EQ(location.GetFileName(), name) << format;
    }
}

// Two runs in one second (two activities sharing a folder, or one run after
// another) each get a folder of their own and both are saved: a collision
// used to fail the second run's folder and stop every activity.
TEST_F(ArchiveLocationTest, TwoRunsInOneSecondGetFoldersOfTheirOwn) {
    const ScheduledActivity activity = Activity("Daily", "CSV");
    WebReportsArchiveFileLocation first(activity, WebReportsArchiveFileLocation::PERMANENT);
    // Made before the first location has saved anything, so it is the existing folder, not an
    // archive file in it, that pushes this one to "-2".
    WebReportsArchiveFileLocation second(activity, WebReportsArchiveFileLocation::PERMANENT);
    EXPECT_EQ(first.GetDirectoryName(), "1200000000");
    EXPECT_EQ(second.GetDirectoryName(), "1200000000-2");
    Fill(first, "first");
    Fill(second, "second");
    // Saved in reverse order, to show that each location keeps the folder it claimed at
    // construction.
    second.Save();
    first.Save();
    EXPECT_EQ(Read(archive_ + "/Daily/1200000000/archive.csv"), "first");
    EXPECT_EQ(Read(archive_ + "/Daily/1200000000-2/archive.csv"), "second");
}

TEST_F(ArchiveLocationTest, ATemporaryLocationSavesNothingAndSaysSo) {
    // Capturing starts before the location is made, so a line logged by the constructor would be
    // counted too. The three lines expected come from GetFileName, GetDirectoryName and Save, one
    // each.
    LogCapture critical({"critical"});
    WebReportsArchiveFileLocation location;
    EXPECT_TRUE(std::filesystem::exists(location.GetTemporaryLocation().GetSystemPath()));
    EXPECT_EQ(location.GetFileName(), "");
    EXPECT_EQ(location.GetDirectoryName(), "");
    location.Save();
    const std::vector<std::string> lines = critical.Lines();
    ASSERT_EQ(lines.size(), 3u);
    // rfind with position 0 asks whether the line starts with this text; the source line number
    // after the colon is left open, so edits to that file do not break the test.
    EXPECT_EQ(lines[0].rfind("REQUIREMENT FAILURE: kind_ == PERMANENT (WebReports/Data/ScheduledActivities/"
                             "WebReportsArchiveFileLocation.cpp:",
                             0),
              0u)
        << lines[0];
    // Not even the root was created, since a temporary location never asks for it.
    EXPECT_FALSE(std::filesystem::exists(archive_));
}

TEST_F(ArchiveLocationTest, NothingIsWrittenOutsideTheArchiveRoot) {
    const std::string outside = temporary_.Path() + "/outside";
    std::filesystem::create_directories(archive_);
    std::filesystem::create_directories(outside);
    // The link's own name lies inside the root, so a check of the path text alone would accept it;
    // only following the link shows that it leads out.
    std::filesystem::create_directory_symlink(outside, archive_ + "/Linked");
    // ".." and absolute names stay below the root.
    for (const char* folder : {"../outside", "/x", "a/../../b"}) {
        // "../outside" becomes "outside" below the root and not the sibling folder of that name,
        // "/x" becomes "x", and "a/../../b" becomes "b".
        WebReportsArchiveFileLocation location(Activity(folder, "HTML"), WebReportsArchiveFileLocation::PERMANENT);
        Fill(location, "x");
        location.Save();
        EXPECT_TRUE(LiesInside(location.GetPath())) << folder;
    }
    EXPECT_TRUE(std::filesystem::is_empty(outside));
    // A folder that is a link out of the root is refused before anything is made.
    EXPECT_THROW(WebReportsArchiveFileLocation(Activity("Linked", "HTML"), WebReportsArchiveFileLocation::PERMANENT),
                 FilePermissionError);
    // The refusal comes from the activity folder itself, so callers that need no run folder are
    // held to it as well.
    EXPECT_THROW(GetActivityArchiveDirectory(Activity("Linked", "HTML")), FilePermissionError);
    EXPECT_TRUE(std::filesystem::is_empty(outside));
}

TEST_F(ArchiveLocationTest, LastRunFilesLiveInTheirOwnFolder) {
    // The expected path is joined with backslashes as FileLocation writes it, while the check
    // below uses the system's own slashes for the same folder.
    EXPECT_EQ(GetLastRunFileLocation(17), FileLocation(archive_ + "\\LastRunReports\\17.dat"));
    EXPECT_TRUE(std::filesystem::is_directory(archive_ + "/LastRunReports"));
}
