// The ports the tests draw: never the same one to two processes at once,
// never one whose lock another process holds, whether that process draws
// with this helper or with the Python tests' one, and free again once the
// process that held it has ended.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Sharewell/TestSupport/BuildPath.h"
#include "Sharewell/TestSupport/UnusedPort.h"

// Handed on to the Python child, which so sees the same TMPDIR, TEMP and TMP and takes its locks
// in the same folder.
extern char** environ;

using namespace test_support;

namespace {

// The limit for one whole Ports() call, not for each read in it.
constexpr auto kDrawWait = std::chrono::seconds(120);

// A process that draws ports and holds them until it is killed; the ports
// are the lines it prints.
class PortHolder {
public:
    // A copy of this process drawing with UnusedPort.
    static PortHolder Forked(int count) {
        int out[2];
        // Close-on-exec keeps these ends out of programs started later. A forked child does not
        // exec, so it keeps them.
        if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        // The fork copies the state behind UnusedPort as well. A child forked before this
        // process's first draw shuffles an order of its own; one forked later would inherit the
        // order and the lock descriptors, and a flock lasts until every copy of its descriptor is
        // closed.
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
            std::string lines;
            try {
                for (int i = 0; i < count; ++i) lines += std::to_string(UnusedPort()) + "\n";
            } catch (const std::exception& error) {
                // Letting the exception out would run the parent's test code in the child. As a
                // line with non-digits it reaches Ports(), which reports it as a failure.
                lines += std::string("error: ") + error.what() + "\n";
            }
            // A write may take only part of the text, so the loop goes on from what was taken.
            // Ports here have five digits, so 500 of them make 500 x 6 = 3000 bytes.
            for (std::size_t at = 0; at < lines.size();) {
                const ssize_t written = ::write(out[1], lines.data() + at, lines.size() - at);
                // _exit skips the exit handlers and static destructors copied from the test
                // process.
                if (written <= 0) ::_exit(1);
                at += static_cast<std::size_t>(written);
            }
            // The locks last as long as the process, so it must stay alive after printing.
            for (;;) ::pause();
        }
        ::close(out[1]);
        return PortHolder(pid, out[0], -1, count);
    }

    // The Python tests' helper, drawing from the source tree's copy.
    static PortHolder Python(int count) {
        // The ports go out in one print, flushed because Python buffers output to a pipe. The read
        // of stdin then blocks until the parent closes its end.
        const std::string script =
            "import sys\n"
            "sys.path.insert(0, sys.argv[1])\n"
            "from vnttest.ports import unused_port\n"
            "print('\\n'.join(str(unused_port()) for _ in range(int(sys.argv[2]))), flush=True)\n"
            "sys.stdin.read()\n";  // held until the test ends or kills it
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The copies at 0 and 1 stay open across the exec while the original pipe ends close. The
        // child therefore holds no write end of its own stdin, and can see its end of file.
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const std::string folder = SourceFolder() + "/Shared/TestSupport/python";
        const std::string countText = std::to_string(count);
        // The list points into script, folder and countText, which must live until the spawn
        // returns, and it must end with a null pointer.
        std::vector<char*> arguments{const_cast<char*>("python3"),         const_cast<char*>("-c"),
                                     const_cast<char*>(script.c_str()),    const_cast<char*>(folder.c_str()),
                                     const_cast<char*>(countText.c_str()), nullptr};
        pid_t pid = -1;
        // The result is an error number, 0 on success; errno is not the place to look.
        const int failed = ::posix_spawnp(&pid, "python3", &actions, nullptr, arguments.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        if (failed != 0) throw std::runtime_error("python3 does not start");
        return PortHolder(pid, out[0], in[1], count);
    }

    // A growing vector moves its holders. Clearing the source keeps its destructor from killing
    // the child or closing the pipes that now belong to the new object.
    PortHolder(PortHolder&& other) noexcept : pid_(other.pid_), out_(other.out_), in_(other.in_), count_(other.count_) {
        other.pid_ = -1;
        other.out_ = other.in_ = -1;
    }
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;
    ~PortHolder() {
        End();
        if (out_ >= 0) ::close(out_);
    }

    // Waits, bounded, for every port it draws.
    std::vector<std::uint16_t> Ports() {
        // One deadline covers all rounds: if the first output comes after 50 seconds, the next
        // poll gets at most the remaining 70.
        const auto deadline = std::chrono::steady_clock::now() + kDrawWait;
        std::string text;
        // Lines are counted because a living holder keeps its end open, so no end of file marks
        // the last port.
        while (std::count(text.begin(), text.end(), '\n') < count_) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd ready{out_, POLLIN, 0};
            // A timeout or a poll error just ends the reading; the count check below then reports
            // what is lacking.
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
            char buffer[4096];
            const ssize_t n = ::read(out_, buffer, sizeof buffer);
            // Zero means that the holder has ended and closed its end.
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        std::vector<std::uint16_t> ports;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            // Keeps error text away from std::stoi, which throws when it finds no number.
            if (line.empty() || line.find_first_not_of("0123456789") != std::string::npos) {
                ADD_FAILURE() << "the holder printed: " << line;
                continue;
            }
            ports.push_back(static_cast<std::uint16_t>(std::stoi(line)));
        }
        EXPECT_EQ(static_cast<int>(ports.size()), count_) << text;
        return ports;
    }

    // Kills it and waits for its end: its locks go with it.
    void End() {
        // Makes a second call harmless, such as the destructor's after an explicit End. It also
        // keeps -1 from kill, which would take it as every process it may signal.
        if (pid_ <= 0) return;
        if (in_ >= 0) ::close(in_);
        in_ = -1;
        ::kill(pid_, SIGKILL);
        // Once this returns, the child's descriptors are closed and its locks released, so a test
        // may check them straight away. It also reaps the child.
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    PortHolder(pid_t pid, int out, int in, int count) : pid_(pid), out_(out), in_(in), count_(count) {}

    static std::string SourceFolder() {
        std::ifstream cache(BuildFolder() + "/CMakeCache.txt");
        const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
        // rfind from position 0 tests for a prefix: a line
        // "CMAKE_HOME_DIRECTORY:INTERNAL=/work/src" yields "/work/src".
        for (std::string line; std::getline(cache, line);)
            if (line.rfind(key, 0) == 0) return line.substr(key.size());
        throw std::runtime_error("no source folder in " + BuildFolder() + "/CMakeCache.txt");
    }

    // -1 once the child has been waited for or the holder moved from.
    pid_t pid_;
    int out_;
    // Write end of the Python child's stdin; -1 for a forked holder, which has none.
    int in_;
    int count_;
};

// Whether some process holds the port's lock (this one included: a second
// open of the file is a lock of its own).
bool PortLockHeld(std::uint16_t port) {
    // Opened without O_CREAT: a port whose lock file does not exist is held by nobody.
    const int descriptor = ::open(PortLockPath(port).c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    // If the lock is free, this probe takes it for a moment, and the close gives it back.
    const bool held = ::flock(descriptor, LOCK_EX | LOCK_NB) != 0;
    ::close(descriptor);
    return held;
}

// Nothing gives these ports back: they stay locked until this process ends.
std::vector<std::uint16_t> DrawPorts(int count) {
    std::vector<std::uint16_t> ports;
    for (int i = 0; i < count; ++i) ports.push_back(UnusedPort());
    return ports;
}

// The ports of both that are in the other too.
std::vector<std::uint16_t> Shared(const std::vector<std::uint16_t>& first, const std::vector<std::uint16_t>& second) {
    const std::set<std::uint16_t> inFirst(first.begin(), first.end());
    std::vector<std::uint16_t> both;
    for (const std::uint16_t port : second)
        if (inFirst.count(port)) both.push_back(port);
    return both;
}

// Below the list's size when a port repeats: 10001, 10001, 10002 gives 2 against 3.
std::size_t Distinct(const std::vector<std::uint16_t>& ports) {
    return std::set<std::uint16_t>(ports.begin(), ports.end()).size();
}

}  // namespace

TEST(UnusedPort, ProcessesDrawingAtOnceNeverGetTheSamePortAndEachHoldsItsLockUntilItEnds) {
    // With a kernel range of 32768-60999 there are 22768 + 4536 = 27304 candidates. Three random
    // draws of 500 would, without locks, share about 9 ports per pair (500 x 500 / 27304), so a
    // broken lock shows.
    constexpr int kEach = 500;
    std::vector<PortHolder> holders;
    // All three are started before any is read, so that their draws overlap in time.
    for (int i = 0; i < 3; ++i) holders.push_back(PortHolder::Forked(kEach));
    std::vector<std::vector<std::uint16_t>> drawn;
    std::vector<std::uint16_t> all;
    for (PortHolder& holder : holders) {
        drawn.push_back(holder.Ports());
        all.insert(all.end(), drawn.back().begin(), drawn.back().end());
    }
    EXPECT_EQ(Distinct(all), all.size()) << "a port was given out twice";
    std::size_t unlocked = 0;
    // Must run while the holders live, since ending them releases the locks.
    for (const std::uint16_t port : all) unlocked += PortLockHeld(port) ? 0 : 1;
    EXPECT_EQ(unlocked, 0u) << "ports given out without their lock held";

    for (PortHolder& holder : holders) holder.End();
    std::size_t stillLocked = 0;
    for (const std::uint16_t port : all) stillLocked += PortLockHeld(port) ? 1 : 0;
    // Another test process may have drawn a few of them meanwhile.
    EXPECT_LT(stillLocked, all.size() / 10) << "the locks outlived their processes";
}

TEST(UnusedPort, APortThePythonHelperHoldsIsNeverGivenOutNorTheOtherWayRound) {
    // Of 200 ports held elsewhere, 1000 random draws from some 27000 candidates would hit about 7
    // by chance if locks were ignored.
    constexpr int kOwn = 1000;
    constexpr int kPython = 200;
    const std::vector<std::uint16_t> before = DrawPorts(kOwn);
    EXPECT_EQ(Distinct(before), before.size()) << "this process drew a port twice";

    PortHolder python = PortHolder::Python(kPython);
    const std::vector<std::uint16_t> pythonPorts = python.Ports();
    EXPECT_EQ(Shared(before, pythonPorts), std::vector<std::uint16_t>{}) << "the Python helper drew ports held here";
    for (const std::uint16_t port : pythonPorts) EXPECT_TRUE(PortLockHeld(port)) << port;

    // Drawn while the Python process still holds its ports; the search goes on from where the
    // first batch stopped.
    const std::vector<std::uint16_t> after = DrawPorts(kOwn);
    EXPECT_EQ(Shared(pythonPorts, after), std::vector<std::uint16_t>{}) << "ports the Python helper holds were drawn";
    EXPECT_EQ(Shared(before, after), std::vector<std::uint16_t>{}) << "this process drew a port twice";

    python.End();
    std::size_t stillLocked = 0;
    for (const std::uint16_t port : pythonPorts) stillLocked += PortLockHeld(port) ? 1 : 0;
    // For 200 ports, fewer than 20 may still be locked, which leaves room for other test processes
    // drawing them.
    EXPECT_LT(stillLocked, pythonPorts.size() / 10) << "the Python helper's locks outlived it";
}
