#include "RootServer/PropServer/CommitScript.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/Log/IgnoredFailure.h"

extern char** environ;

namespace {

// Cleans up a spawn's file actions however the spawn ends.
class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* Get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

}  // namespace

std::vector<std::string> MakeChildEnvironment(const EnvironmentAdditions& additions) {
    std::vector<std::string> environment;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        bool replaced = false;
        for (const auto& [name, value] : additions) {
            if (text.size() > name.size() && text.compare(0, name.size(), name) == 0 && text[name.size()] == '=') {
                replaced = true;
            }
        }
        if (!replaced) environment.emplace_back(text);
    }
    for (const auto& [name, value] : additions) environment.push_back(name + "=" + value);
    return environment;
}

bool CommitScriptEnd::Succeeded() const { return WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0; }

std::string CommitScriptEnd::DescribeStatus() const {
    if (WIFSIGNALED(waitStatus)) return "signal " + std::to_string(WTERMSIG(waitStatus));
    return "status " + std::to_string(WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : waitStatus);
}

bool RunCommitScript(const FileLocation& script, const EnvironmentAdditions& additions, CommitScriptEndHandler ended) {
    const std::string path = script.GetSystemPath();
    if (::access(path.c_str(), X_OK) != 0) return false;
    std::vector<std::string> environment = MakeChildEnvironment(additions);
    std::vector<char*> environmentPointers;
    for (std::string& entry : environment) environmentPointers.push_back(entry.data());
    environmentPointers.push_back(nullptr);
    std::string program = path;
    char* arguments[] = {program.data(), nullptr};

    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    DescriptorHandle outputEnd(ends[0]);
    DescriptorHandle scriptEnd(ends[1]);

    SpawnActions actions;
    const std::string folder = script.GetDirectory().GetSystemPath();
    if (!folder.empty() && posix_spawn_file_actions_addchdir_np(actions.Get(), folder.c_str()) != 0) return false;
    if (posix_spawn_file_actions_addopen(actions.Get(), 0, "/dev/null", O_RDONLY, 0) != 0) return false;
    if (posix_spawn_file_actions_adddup2(actions.Get(), scriptEnd.Get(), 1) != 0) return false;
    if (posix_spawn_file_actions_adddup2(actions.Get(), scriptEnd.Get(), 2) != 0) return false;
    // The server's sockets and files stay with the server.
    if (posix_spawn_file_actions_addclosefrom_np(actions.Get(), 3) != 0) return false;
    pid_t child = 0;
    if (posix_spawn(&child, path.c_str(), actions.Get(), nullptr, arguments, environmentPointers.data()) != 0) {
        return false;
    }
    scriptEnd.Close();  // the output ends when the script and its children are done with it
    std::thread([child, output = std::move(outputEnd), ended = std::move(ended)] {
        CommitScriptEnd end;
        char buffer[4096];
        while (true) {
            const ssize_t got = ::read(output.Get(), buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            const std::size_t room = CommitScriptEnd::kOutputLimit - end.output.size();
            end.output.append(buffer, std::min(room, static_cast<std::size_t>(got)));
        }
        while (::waitpid(child, &end.waitStatus, 0) < 0 && errno == EINTR) {}
        try {
            if (ended) ended(end);
        } catch (...) {
            LogIgnoredFailure("Could not tell how the commit script of process " + std::to_string(child) + " ended");
        }
    }).detach();
    return true;
}
