/*
 * Restores an archive by running pg_restore as a child process with the connection's own
 * parameters. The keywords are split into command arguments and environment entries, the child is
 * started with both, and its exit status decides between a normal return and
 * DatabaseArchiveNotRestored.
 */
#include "AdminTool/Application/DatabaseArchive.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "Database/Interface/PostgreSQLSession.h"

extern char** environ;

void RestoreDatabaseArchive(DatabaseConnection& connection, const FileLocation& archive) {
    const PostgreSQLSession::Keywords keywords =
        SessionKeywordsBeside(connection.GetODBCHandle(), connection.GetSettings());
    std::vector<std::string> arguments = {"pg_restore", "--no-owner", "--no-privileges", "--exit-on-error"};
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // An inherited PGPASSWORD is left out, so that the child uses the connection's password or
        // none.
        if (text.rfind("PGPASSWORD=", 0) != 0) environment.push_back(text);
    }
    for (const auto& [name, value] : keywords) {
        if (name == "host") {
            arguments.insert(arguments.end(), {"--host", value});
        } else if (name == "port") {
            arguments.insert(arguments.end(), {"--port", value});
        } else if (name == "user") {
            arguments.insert(arguments.end(), {"--username", value});
        } else if (name == "dbname") {
            arguments.insert(arguments.end(), {"--dbname", value});
        } else if (name == "password") {
            environment.push_back("PGPASSWORD=" + value);
        } else if (name == "passfile") {
            environment.push_back("PGPASSFILE=" + value);
        } else if (name == "sslmode") {
            environment.push_back("PGSSLMODE=" + value);
        }
    }
    // Ends the options, so a path that starts with a dash is still taken as the archive.
    arguments.push_back("--");
    arguments.push_back(archive.GetSystemPath());
    std::vector<char*> argv;
    // These pointers lead into the strings, so neither vector of strings may change from here
    // until the spawn.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t child = 0;
    const int error = posix_spawnp(&child, "pg_restore", nullptr, nullptr, argv.data(), envp.data());
    if (error != 0) {
        throw DatabaseArchiveNotRestored(std::string("pg_restore cannot be started: ") + std::strerror(error));
    }
    int status = 0;
    // A signal can interrupt the wait while the child still runs.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) throw DatabaseArchiveNotRestored("pg_restore cannot be waited for");
    }
    // A child killed by a signal has no exit code and counts as failed too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw DatabaseArchiveNotRestored("The database archive " + archive.str() + " could not be restored.");
    }
}
