#pragma once
// Starting a site's commit script after a commit.

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Sharewell/Files/FileLocation.h"

using EnvironmentAdditions = std::vector<std::pair<std::string, std::string>>;

// How a commit script ended: its wait status (waitpid's) and what it wrote
// to its standard output and error, the first kOutputLimit bytes of it.
struct CommitScriptEnd {
    static constexpr std::size_t kOutputLimit = 8192;
    int waitStatus = 0;
    std::string output;

    bool Succeeded() const;
    // "status N" or "signal N".
    std::string DescribeStatus() const;
};
using CommitScriptEndHandler = std::function<void(const CommitScriptEnd&)>;

// Starts the program (a script with its "#!" line, say) with no arguments,
// its own folder as working directory, standard input from /dev/null,
// standard output and error into a pipe of the server's, and no other
// descriptor of the server. Its environment is the server's with the
// additions set (replacing values of the same names): each script gets its
// own, so two sites committing at once never see each other's values, and the
// server's environment never changes. The server does not wait for the
// script; a thread of its own reads its output, reaps it and hands how it
// ended to the handler (when one is given). False when the program cannot be
// started.
bool RunCommitScript(const FileLocation& script, const EnvironmentAdditions& additions,
                     CommitScriptEndHandler ended = {});

// The environment of a child: the current one with the additions.
std::vector<std::string> MakeChildEnvironment(const EnvironmentAdditions& additions);
