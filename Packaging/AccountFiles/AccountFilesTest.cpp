/*
 * Runs InstallationTree as root against a small tree in a temporary folder and reads the results
 * back from the file system. The fixture makes var/ the account's and puts a folder and a file of
 * root's beside the root, as a target for planted links. The table tests rebuild their starting
 * state for each case, plant one obstacle and compare the refusal or outcome. The race test
 * instead lets a child process, running as the account, swap names during the calls.
 * ExpectOutsideUntouched then shows whether any change got through a link.
 */
#include "Packaging/AccountFiles/AccountFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

// The account the folders are given to: nobody, which the test also runs
// the account's side of a race as.
constexpr FileOwner kAccount{65534, 65534};

// Uses lstat, so a link is described itself and not what it points at. A failed call is recorded
// as a test failure and yields a zeroed status, which reads as user 0 with mode 0.
struct stat StatusAt(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

// An installation root whose var/ is the account's, and a folder beside it
// that is root's and must stay so whatever the account points at it.
class AccountFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip returns from SetUp before tree_ is filled, and GoogleTest then leaves out the
        // test body, so no test meets an empty tree_.
        if (::geteuid() != 0) GTEST_SKIP() << "changes owners: needs root, as vntservices does";
        // The account's process in the race test has to pass through this folder to reach the
        // root.
        ASSERT_EQ(::chmod(folder_.Path().c_str(), 0755), 0);
        std::filesystem::create_directories(root_);
        std::filesystem::create_directories(outside_);
        // The modes outside are set explicitly, because the umask shapes the modes of newly
        // created entries and ExpectOutsideUntouched compares exact values.
        ASSERT_EQ(::chmod(outside_.c_str(), 0700), 0);
        folder_.Write("outside/x.log", "root's\n");
        ASSERT_EQ(::chmod(folder_.Path("outside/x.log").c_str(), 0644), 0);
        // The tree is opened only now, when the folder root_ names exists.
        tree_.emplace(root_);
        tree_->MakeFolder("var", kAccount, 0750);
    }

    // The folder and the file outside as they were made.
    void ExpectOutsideUntouched() {
        // The mask 07777 drops the file type bits: a folder's 040700 becomes 0700. A call that
        // went through a link would show here as user 65534 or as mode 0750.
        for (const auto& [path, mode] : {std::pair{outside_, 0700u}, std::pair{outside_ + "/x.log", 0644u}}) {
            const struct stat status = StatusAt(path);
            EXPECT_EQ(status.st_uid, 0u) << path;
            EXPECT_EQ(status.st_mode & 07777, mode) << path;
        }
    }

    // Must stay declared before root_ and outside_, whose initializers call it; members are
    // initialized in the order of declaration.
    test_support::TemporaryFolder folder_{"vnt-account-files"};
    const std::string root_ = folder_.Path("root");
    const std::string outside_ = folder_.Path("outside");
    std::optional<InstallationTree> tree_;
};

TEST_F(AccountFilesTest, FoldersAndFilesBecomeTheAccountsWithTheirModes) {
    tree_->MakeFolder("var/log", kAccount, 0750);
    // Widens the mode behind the tree's back, so that the second MakeFolder has something to
    // correct.
    ASSERT_EQ(::chmod((root_ + "/var/log").c_str(), 0777), 0);
    tree_->MakeFolder("var/log", kAccount, 0750);  // an existing folder gets its mode back
    const struct stat log = StatusAt(root_ + "/var/log");
    EXPECT_EQ(log.st_uid, kAccount.user);
    EXPECT_EQ(log.st_gid, kAccount.group);
    EXPECT_EQ(log.st_mode & 07777, 0750u);

    tree_->GiveFile("var/log/new.log", kAccount, true);
    const struct stat made = StatusAt(root_ + "/var/log/new.log");
    EXPECT_EQ(made.st_uid, kAccount.user);
    EXPECT_EQ(made.st_mode & 07777, 0600u);
    EXPECT_EQ(made.st_size, 0);

    // An existing file of root's changes its owner, not its mode or bytes.
    folder_.Write("root/var/log/old.log", "kept\n");
    // 0640 differs from the 0600 of a newly made file, so a GiveFile that reset the mode of an
    // existing file would be noticed.
    ASSERT_EQ(::chmod((root_ + "/var/log/old.log").c_str(), 0640), 0);
    tree_->GiveFile("var/log/old.log", kAccount, false);
    const struct stat old = StatusAt(root_ + "/var/log/old.log");
    EXPECT_EQ(old.st_uid, kAccount.user);
    EXPECT_EQ(old.st_mode & 07777, 0640u);
    EXPECT_EQ(folder_.Read("root/var/log/old.log"), "kept\n");

    // With false as the last argument a missing file is no error, and none is made.
    tree_->GiveFile("var/log/missing.log", kAccount, false);
    EXPECT_FALSE(std::filesystem::exists(root_ + "/var/log/missing.log"));

    tree_->MakeFolder("etc", FileOwner{}, 0700);
    const struct stat roots = StatusAt(root_ + "/etc");
    EXPECT_EQ(roots.st_uid, 0u);
    EXPECT_EQ(roots.st_mode & 07777, 0700u);
}

// What the account may plant in its folders, in place of a folder, a part of
// a path or a file: each is refused and nothing outside changes.
TEST_F(AccountFilesTest, ALinkOrSecondNameAnywhereBelowTheRootIsRefused) {
    // One obstacle: planted names it in the trace, plant puts it at var/lib, change is the call
    // that must throw, and answer is the part of the message that follows the root's path.
    struct Case {
        const char* planted;
        std::function<void()> plant;
        std::function<void()> change;
        const char* answer;
    };
    const std::string var = root_ + "/var";
    const auto folder = [&] { tree_->MakeFolder("var/lib", kAccount, 0750); };
    // Here the link is a parent of the requested folder, not its last part; following it would
    // make "data" in the outside folder.
    const auto below = [&] { tree_->MakeFolder("var/lib/data", kAccount, 0750); };
    const auto file = [&] { tree_->GiveFile("var/lib", kAccount, false); };
    const auto newFile = [&] { tree_->GiveFile("var/lib", kAccount, true); };
    const auto linkTo = [&](const std::string& target) {
        // The target is captured by copy because the closure outlives the argument, often a
        // temporary such as outside_ + "/x.log". The local var lives until the test ends and can
        // be captured by reference.
        return [&, target] { std::filesystem::create_symlink(target, var + "/lib"); };
    };
    const Case cases[] = {
        {"the folder a link", linkTo(outside_), folder, "/var/lib is a symbolic link"},
        {"a folder above a link", linkTo(outside_), below, "/var/lib is a symbolic link"},
        {"the file a link", linkTo(outside_ + "/x.log"), file, "/var/lib is a symbolic link"},
        {"the file to make a link", linkTo(outside_ + "/x.log"), newFile, "/var/lib is a symbolic link"},
        {"the file to make a dangling link", linkTo(outside_ + "/new.log"), newFile, "/var/lib is a symbolic link"},
        {"the file a second name", [&] { ASSERT_EQ(::link((outside_ + "/x.log").c_str(), (var + "/lib").c_str()), 0); },
         file, "/var/lib has another name as well"},
        {"a folder where a file belongs", [&] { std::filesystem::create_directory(var + "/lib"); }, newFile,
         "/var/lib is not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.planted);
        // Removes a planted link or second name itself, not what it refers to, so the outside file
        // has a single name again before the next case.
        std::filesystem::remove_all(var + "/lib");
        c.plant();
        // Only AccountFilesError counts as a refusal; a call that returns normally reaches
        // ADD_FAILURE, and another exception type fails the test.
        try {
            c.change();
            ADD_FAILURE() << "not refused";
        } catch (const AccountFilesError& error) {
            EXPECT_NE(std::string(error.what()).find(root_ + c.answer), std::string::npos) << error.what();
        }
        ExpectOutsideUntouched();
        // Creating through the dangling link would have made new.log here, and creating below the
        // linked folder would have made data.
        EXPECT_FALSE(std::filesystem::exists(outside_ + "/new.log"));
        EXPECT_FALSE(std::filesystem::exists(outside_ + "/data"));
    }
}

// The account swaps its folder with a link to root's folder again and again
// while root makes the folder and a file in it its own: root never changes
// what lies outside, where a look for a link before a change by name loses
// the race.
TEST_F(AccountFilesTest, TheAccountSwappingALinkInMeanwhileNeverGetsWhatLiesOutside) {
    // The account must own var/lib, since exchanging two names in a folder needs write permission
    // on that folder.
    tree_->MakeFolder("var/lib", kAccount, 0750);
    tree_->MakeFolder("var/lib/archive", kAccount, 0750);
    const std::string lib = root_ + "/var/lib";
    const pid_t swapper = ::fork();
    ASSERT_GE(swapper, 0);
    if (swapper == 0) {
        // The group goes first: once the user is no longer root, the process may not change its
        // group. The child leaves with _exit, so it never runs the fixture's cleanup on the folder
        // it shares with the parent.
        if (::setgid(kAccount.group) != 0 || ::setuid(kAccount.user) != 0) ::_exit(3);
        ::symlink(outside_.c_str(), (lib + "/link").c_str());
        // RENAME_EXCHANGE swaps both names in one step, so "archive" is at each moment either the
        // real folder or the link and never missing. The loop ends only when the parent kills the
        // child.
        for (;;) ::renameat2(AT_FDCWD, (lib + "/link").c_str(), AT_FDCWD, (lib + "/archive").c_str(), RENAME_EXCHANGE);
    }
    int refused = 0;
    constexpr int kRounds = 2000;
    for (int round = 0; round < kRounds; ++round) {
        try {
            tree_->MakeFolder("var/lib/archive", kAccount, 0750);
            // Even rounds may create the file, odd rounds only take one that exists. A file x.log
            // lies in the outside folder too, so a followed link would hand over root's own file.
            tree_->GiveFile("var/lib/archive/x.log", kAccount, round % 2 == 0);
        } catch (const AccountFilesError&) {
            // A refusal is a correct answer whenever the link is in place; it also skips whatever
            // is left of the round.
            ++refused;
        }
    }
    ::kill(swapper, SIGKILL);
    int status = 0;
    ::waitpid(swapper, &status, 0);
    // A child that could not become the account has exited with 3; its status then holds no
    // signal, WTERMSIG gives 0 and this fails.
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_GT(refused, 0);  // the race was run
    ExpectOutsideUntouched();
}

// Root's own files leave the account's folder only when root's alone, all of
// them or none.
TEST_F(AccountFilesTest, RootsFilesMoveOutOfTheAccountsFolderOnlyWhenRootsAlone) {
    // change spoils the prepared source or target folder, and outcome is what MoveRootFiles must
    // then answer.
    struct Case {
        const char* name;
        std::function<void(const std::string& from)> change;
        RootFilesMove outcome;
    };
    const Case cases[] = {
        {"root's alone", [](const std::string&) {}, RootFilesMove::Moved},
        {"the log another's",
         [](const std::string& from) { ASSERT_EQ(::chown((from + "/a.db-wal").c_str(), 65534, 65534), 0); },
         RootFilesMove::Refused},
        {"the file writable by its group",
         [](const std::string& from) { ASSERT_EQ(::chmod((from + "/a.db").c_str(), 0660), 0); },
         RootFilesMove::Refused},
        {"the file a link to root's",
         [this](const std::string& from) {
             std::filesystem::remove(from + "/a.db");
             // The link leads to a file that is root's own, so judging the target instead of the
             // link would wrongly accept it.
             std::filesystem::create_symlink(outside_ + "/x.log", from + "/a.db");
         },
         RootFilesMove::Refused},
        {"the file with a second name",
         [](const std::string& from) { ASSERT_EQ(::link((from + "/a.db").c_str(), (from + "/b").c_str()), 0); },
         RootFilesMove::Refused},
        {"one there already", [this](const std::string&) { folder_.Write("root/etc/registry/a.db", ""); },
         RootFilesMove::TargetTaken},
        {"none there",
         [](const std::string& from) {
             std::filesystem::remove(from + "/a.db");
             std::filesystem::remove(from + "/a.db-wal");
         },
         RootFilesMove::NoneThere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both folders are rebuilt, because the case before may have left moved files, links or
        // another owner behind.
        std::filesystem::remove_all(root_ + "/var/registry");
        std::filesystem::remove_all(root_ + "/etc");
        tree_->MakeFolder("var/registry", kAccount, 0750);
        std::filesystem::create_directories(root_ + "/etc");
        tree_->MakeFolder("etc/registry", FileOwner{}, 0700);
        const std::string from = root_ + "/var/registry";
        for (const char* name : {"a.db", "a.db-wal"}) {
            // Each file holds its own name as content, so the read after the move shows that the
            // right bytes arrived under the right name.
            folder_.Write(std::string("root/var/registry/") + name, name);
            ASSERT_EQ(::chmod((from + "/" + name).c_str(), 0600), 0);
        }
        c.change(from);
        // a.db-wal is named first, while three of the four refused cases spoil a.db. Its staying
        // in place shows that both files are judged before the first one moves.
        EXPECT_EQ(tree_->MoveRootFiles("var/registry", "etc/registry", {"a.db-wal", "a.db"}), c.outcome);
        const bool moved = c.outcome == RootFilesMove::Moved;
        // When only a.db is taken in the target, the free name a.db-wal must stay unused too.
        EXPECT_EQ(std::filesystem::exists(root_ + "/etc/registry/a.db-wal"), moved);
        if (moved) {
            EXPECT_EQ(folder_.Read("root/etc/registry/a.db"), "a.db");
        }
        if (c.outcome == RootFilesMove::Refused) {
            EXPECT_TRUE(std::filesystem::exists(from + "/a.db-wal"));
        }
        ExpectOutsideUntouched();
    }
    // The target must be root's alone.
    tree_->MakeFolder("etc/registry", kAccount, 0750);
    // The last case removed both source files, yet the answer must be the exception and not
    // NoneThere.
    EXPECT_THROW(tree_->MoveRootFiles("var/registry", "etc/registry", {"a.db"}), AccountFilesError);
}

}  // namespace
