/*
 * Runs the built siteconfiggen program as a child process and checks its exit code, its error
 * stream and the files it leaves, each test in a temporary root of its own. The last test works
 * differently: it calls MakeCommitScript directly and runs the resulting script under /bin/sh with
 * the environment variables the script reads. There a folder tree built beforehand stands for the
 * archive and the web root, and the checks compare that tree before and after. Read and Write do
 * the file access, and Path places every name below the fixture's root.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "Sharewell/TestSupport/BuildPath.h"
#include "Sharewell/TestSupport/ScriptedHTTPPeer.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Tools/SiteConfigGen/SiteConfigGenInternal.h"

namespace {

// A file that cannot be opened reads as an empty string, so a missing output shows up as a failed
// comparison and not as an exception.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file
// before the next step runs a program on it.
void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class SiteConfigGenProgram : public ::testing::Test {
protected:
    // RunProgram takes the program as the first element of its list. The vector comes by value, so
    // the insertion touches only this copy.
    ProgramRun Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), VNT_SITECONFIGGEN_PATH);
        return RunProgram(arguments);
    }
    std::string Path(const std::string& name) const { return root_.Path() + "/" + name; }

    // The framework builds a new fixture for each test, so tests share no files; within one test,
    // later runs see what earlier ones wrote.
    TemporaryInstallationRoot root_;
};

}  // namespace

TEST_F(SiteConfigGenProgram, WritesTheConfigurationAndTheScript) {
    std::filesystem::create_directories(Path("out"));
    const std::string install = Path("install");
    const ProgramRun run =
        Run({install, install + "/www", "server.example.com:52311",
             "http://server.example.com:52311/cgi-bin/vivazododuvo/clientregister.exe", "unused", Path("out")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Read(Path("out/actionsite.config")),
              "# Automatically generated configuration file for an Viravoziri action site.\n"
              "#\n"
              "# MaxVersionsToDiff is set to 5 b/c for an action site we expect the clients\n"
              "# to gather most versions of the site, and we want propagation to be fast.\n"
              "\n"
              "GatherLocation=http://server.example.com:52311/vnsites/\n"
              "NumDaysToDiff=7\n"
              "MaxVersionsToDiff=5\n"
              "CommitScriptPath=actionsitecommit.sh\n"
              "MaxArchiveSites=6\n");
    const auto permissions = std::filesystem::status(Path("out/actionsitecommit.sh")).permissions();
    EXPECT_NE(permissions & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
    const std::string script = Read(Path("out/actionsitecommit.sh"));
    // rfind with position 0 can match only at the very start, so this is a prefix test; the kernel
    // needs "#!" as the first two bytes.
    EXPECT_EQ(script.rfind("#!/bin/sh\n", 0), 0u);

    // The installation's own program, where the installation puts it; its
    // absence is told, and the files are written all the same.
    EXPECT_NE(script.find("\nclient_notifier='" + install + "/bin/ClientNotifier'\n"), std::string::npos) << script;
    EXPECT_EQ(run.err, "SiteConfigGen: warning: " + install +
                           "/bin/ClientNotifier is no program this account may run, so the commit script cannot "
                           "have the agents gather new versions (give --client-notifier)\n");

    // Another one named (a relative name as an absolute path: the script
    // runs in the propagation server's folder).
    const ProgramRun named =
        RunProgram({"/bin/sh", "-c", "cd \"$1\" && exec \"$2\" i w d r e out --client-notifier ./notifier", "sh",
                    Path(""), VNT_SITECONFIGGEN_PATH});
    // The inner shell receives "sh" as $0, the root as $1 and the program as $2. Only that child
    // changes folder, and exec makes its exit code the program's own. "out" is relative to the
    // root there, so this run replaces the files of the first one.
    EXPECT_EQ(named.exitCode, 0) << named.err;
    EXPECT_NE(Read(Path("out/actionsitecommit.sh")).find("\nclient_notifier='" + Path("notifier") + "'\n"),
              std::string::npos);
    // This program exists and can be run, so the warning seen above must be gone and the error
    // stream empty.
    const ProgramRun real = Run({"i", "w", "d", "r", "e", Path("out"), "--client-notifier", VNT_CLIENTNOTIFIER_PATH});
    EXPECT_EQ(real.exitCode, 0);
    EXPECT_EQ(real.err, "");
}

TEST_F(SiteConfigGenProgram, ArgumentCountsAndOutputFolders) {
    // Four arguments are one too few. Only the beginning of the message is compared, because the
    // rest of the usage text follows it.
    const ProgramRun usage = Run({"a", "b", "c", "d"});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_EQ(usage.err.rfind("SiteConfigGen: four or five arguments are needed\nSiteConfigGen\n\nusage:\n"
                              "  siteconfiggen <installdir>",
                              0),
              0u)
        << usage.err;
    EXPECT_EQ(Run({"a", "b", "c", "d", "e", "f", "g"}).exitCode, 2);
    // The five plain arguments would be enough by themselves, so the status 2 comes from the
    // option that lacks its value.
    const ProgramRun noProgram = Run({"a", "b", "c", "d", "e", "--client-notifier"});
    EXPECT_EQ(noProgram.exitCode, 2);
    EXPECT_EQ(noProgram.err.rfind("SiteConfigGen: --client-notifier needs a value\n", 0), 0u) << noProgram.err;

    // Five arguments (or an empty sixth): the current folder.
    std::filesystem::create_directories(Path("here"));
    // "here" must exist before the shell starts: if cd fails, && keeps the program from running
    // and the exit code is not 0.
    const ProgramRun five =
        RunProgram({"/bin/sh", "-c", "cd \"$1\" && exec \"$2\" i w d r e", "sh", Path("here"), VNT_SITECONFIGGEN_PATH});
    EXPECT_EQ(five.exitCode, 0) << five.err;
    EXPECT_TRUE(std::filesystem::exists(Path("here/actionsite.config")));
    EXPECT_TRUE(std::filesystem::exists(Path("here/actionsitecommit.sh")));

    // The folder is not created for the caller. A failed write ends with 1, distinct from the 2 of
    // a wrong command line, and the message names the configuration file alone.
    const ProgramRun missing = Run({"i", "w", "d", "r", "e", Path("no/such/folder")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err,
              "Error writing file: Error: unable to write to file " + Path("no/such/folder") + "/actionsite.config.\n");
}

// The output folder may be the services' account's (the propagation
// server's), which can put a link where a file goes before root runs the
// program: each name then becomes a file of its own, and what a link named
// keeps its content and its mode.
TEST_F(SiteConfigGenProgram, ALinkInPlaceOfAFileIsReplacedNotWrittenThrough) {
    namespace fs = std::filesystem;
    // Both kinds are needed: a symbolic link can be told by its file type, while a hard link looks
    // like any regular file and shows only in the link count.
    enum class Link { Symbolic, Hard };
    for (const Link link : {Link::Symbolic, Link::Hard}) {
        SCOPED_TRACE(link == Link::Symbolic ? "symbolic links" : "hard links");
        // The second round reuses the same names, and creating a link fails where a file of that
        // name is left from the first.
        fs::remove_all(Path("out"));
        fs::remove_all(Path("private"));
        fs::create_directories(Path("out"));
        fs::create_directories(Path("private"));
        for (const char* name : {"actionsite.config", "actionsitecommit.sh"}) {
            const std::string kept = Path("private/") + name;
            Write(kept, "only root reads this\n");
            // Mode 0600 differs from both modes expected of the outputs, 0644 and 0755, so a mode
            // change that went through a link would show.
            fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write);
            if (link == Link::Symbolic) {
                fs::create_symlink(kept, Path("out/") + name);
            } else {
                fs::create_hard_link(kept, Path("out/") + name);
            }
        }
        const ProgramRun run = Run({"i", "w", "server:52311", "r", "e", Path("out"), "--client-notifier", "/bin/true"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        for (const auto& [name, mode] :
             {std::pair{"actionsite.config", fs::perms(0644)}, std::pair{"actionsitecommit.sh", fs::perms(0755)}}) {
            SCOPED_TRACE(name);
            const std::string kept = Path("private/") + name;
            EXPECT_EQ(Read(kept), "only root reads this\n");
            EXPECT_EQ(fs::status(kept).permissions(), fs::perms::owner_read | fs::perms::owner_write);
            const std::string written = Path("out/") + name;
            // symlink_status looks at the name itself; status would follow a symbolic link and
            // report a regular file even if the link were still there.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(written)));
            // A hard link still in place would count 2, one name in "private" and one in "out".
            EXPECT_EQ(fs::hard_link_count(written), 1u);
            EXPECT_EQ(fs::status(written).permissions(), mode);
        }
        EXPECT_NE(Read(Path("out/actionsite.config")).find("GatherLocation=http://server:52311/vnsites/\n"),
                  std::string::npos);
        EXPECT_EQ(Read(Path("out/actionsitecommit.sh")).rfind("#!/bin/sh\n", 0), 0u);
        // Nothing but the two files is left in the folder.
        EXPECT_EQ(std::distance(fs::directory_iterator(Path("out")), {}), 2);
    }
}

// The script run as the propagation server runs it, with the real
// ClientNotifier program: the version published and recorded and the old
// ones purged whether or not the agents could be told; a notification that
// fails is told on standard error and by the exit status. (Its success
// against a running root server: rootserver_propserver_program_test.)
TEST_F(SiteConfigGenProgram, TheScriptPublishesRecordsAndTellsAFailedNotification) {
    // Nothing listens on this port, so the notifier fails at connecting, without a server to wait
    // for.
    const std::string closed = "http://127.0.0.1:" + std::to_string(test_support::UnusedPort());
    struct Case {
        std::string program;
        int status;
        std::string complaint;  // what the notifier itself says
    };
    // The first program runs and fails by itself with 1; the second does not exist, for which the
    // shell gives 127. Its complaint is left empty because the wording of that message belongs to
    // the shell. The blanks in its path, like those in "www folder", also test the script's
    // quoting.
    const Case cases[] = {
        {VNT_CLIENTNOTIFIER_PATH, 1,
         "ClientNotifier: could not ask the server " + closed +
             "/cgi-bin/x/clientregister.exe to notify its agents: Client Notification Request failed: unable to "
             "initiate GET operation (-8: the connection to the server failed)\n"},
        {Path("no such program"), 127, ""},
    };
    for (const Case& c : cases) {
        const std::string install = Path("install");
        const std::string www = Path("www folder");
        // Both cases use the same folders; version 10 left over from the first would hide a
        // failure to publish in the second.
        std::filesystem::remove_all(install);
        std::filesystem::remove_all(www);
        std::filesystem::create_directories(install);
        std::filesystem::create_directories(www + "/vnsites");
        for (int version = 1; version <= 9; ++version) {
            std::filesystem::create_directories(www + "/vnsites/actionsite_" + std::to_string(version));
        }
        // These two must survive the purge: one has the site's prefix but no number after it, the
        // other belongs to a different site.
        std::filesystem::create_directories(www + "/vnsites/actionsite_notes");
        std::filesystem::create_directories(www + "/vnsites/opsite7_1");
        const std::string version = Path("archive/actionsite_10");
        std::filesystem::create_directories(version);
        Write(version + "/task.fxf", "task");
        Write(version + "/__sdirlist", "listing");

        SiteConfigGenArguments arguments{install, www,      "server:52311", closed + "/cgi-bin/x/clientregister.exe",
                                         "",      c.program};
        // The script is handed to /bin/sh by name, so the file needs no execute permission. env
        // sets the variables for that child only.
        Write(Path("commit.sh"), MakeCommitScript(arguments));
        const ProgramRun run =
            RunProgram({"/usr/bin/env", "VNPROPSERVER_SITE_TAG=actionsite", "VNPROPSERVER_NEWVERSION_NUMBER=10",
                        "VNPROPSERVER_NEWVERSION_DIR=" + version, "VNPROPSERVER_ARCHIVE_DIR=" + Path("archive"),
                        "VNPROPSERVER_SITE_URL=http://server:52311/cgi-bin/vngather.exe/actionsite",
                        "VNPROPSERVER_MAXARCHIVESITES=6", "/bin/sh", Path("commit.sh")});
        EXPECT_EQ(run.exitCode, c.status) << run.err;
        const std::string told =
            "commit.sh: could not ask the root server to gather version 10 of actionsite: " + c.program +
            " ended with status " + std::to_string(c.status) + "\n";
        // Compares the end of the error stream. The min keeps the subtraction from wrapping: with
        // 10 bytes of output and a longer expected text the position is 0, where a wrapped one
        // would make substr throw.
        EXPECT_EQ(run.err.substr(run.err.size() - std::min(run.err.size(), told.size())), told) << run.err;
        if (!c.complaint.empty()) {
            EXPECT_EQ(run.err, c.complaint + told);
        }

        // The record holds the version number on one line and its published folder, with a closing
        // slash, on the next; both copies must be identical.
        const std::string record = "10\n" + www + "/vnsites/actionsite_10/\n";
        EXPECT_EQ(Read(install + "/SiteArchive/actionsite/actionsite.vng"), record);
        EXPECT_EQ(Read(install + "/vantrelserver/vnconfig/actionsite.vng"), record);
        EXPECT_EQ(Read(www + "/vnsites/actionsite_10/task.fxf"), "task");
        EXPECT_EQ(Read(www + "/vnsites/actionsite_10/__sdirlist"), "listing");
        // Six versions stay; other names and sites are left alone.
        for (int number = 1; number <= 10; ++number) {
            // With ten versions and a limit of 6, numbers 5 to 10 stay and 1 to 4 go. The order
            // has to be numeric: sorted as text, "10" comes before "2", and the version just
            // published would be purged.
            EXPECT_EQ(std::filesystem::exists(www + "/vnsites/actionsite_" + std::to_string(number)), number >= 5)
                << number;
        }
        EXPECT_TRUE(std::filesystem::exists(www + "/vnsites/actionsite_notes"));
        EXPECT_TRUE(std::filesystem::exists(www + "/vnsites/opsite7_1"));
        // The copy is made under this name and then renamed, so it must not outlast a completed
        // run.
        EXPECT_FALSE(std::filesystem::exists(www + "/vnsites/.actionsite_10.partial"));
        // No temporary file is left.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(install + "/vantrelserver/vnconfig"), {}), 1);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(install + "/SiteArchive/actionsite"), {}), 1);
    }
}
