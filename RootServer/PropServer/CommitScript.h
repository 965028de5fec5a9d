#pragma once
// Starting a site's commit script after a commit.

#include <string>
#include <utility>
#include <vector>

#include "Sharewell/Files/FileLocation.h"

using EnvironmentAdditions = std::vector<std::pair<std::string, std::string>>;

// Starts the program (a script with its "#!" line, say) with no arguments,
// its own folder as working directory, standard input from /dev/null and
// no descriptor of the server but standard output and error. Its
// environment is the server's with the additions set (replacing values of
// the same names): each script gets its own, so two sites committing at once
// never see each other's values, and the server's environment never
// changes. The server does not wait for the script; a thread of its own reaps
// it. False when the program cannot be started.
bool RunCommitScript(const FileLocation& script, const EnvironmentAdditions& additions);

// The environment of a child: the current one with the additions.
std::vector<std::string> MakeChildEnvironment(const EnvironmentAdditions& additions);
