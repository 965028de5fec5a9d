#include "Sharewell/TestSupport/SettingsTestSupport.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Sharewell/Paths/InstallationRoot.h"

TemporaryInstallationRoot::TemporaryInstallationRoot() {
    if (const char* old = std::getenv(kInstallationRootVariable)) {
        saved_ = old;
        hadSaved_ = true;
    }
    Use();
}

TemporaryInstallationRoot::~TemporaryInstallationRoot() {
    if (hadSaved_)
        setenv(kInstallationRootVariable, saved_.c_str(), 1);
    else
        unsetenv(kInstallationRootVariable);
}

void TemporaryInstallationRoot::Use() const { setenv(kInstallationRootVariable, Path().c_str(), 1); }

ProgramRun RunProgram(const std::vector<std::string>& arguments, const std::string& input) {
    ProgramRun run;
    std::signal(SIGPIPE, SIG_IGN);  // a child that exits early must not end the test
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) {
        ADD_FAILURE() << "pipe failed";
        return run;
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // Feed the input while draining both outputs, so no pipe fills up.
    std::size_t written = 0;
    int inFd = in[1];
    if (input.empty()) {
        close(inFd);
        inFd = -1;
    }
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen || inFd >= 0) {
        pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {inFd, POLLOUT, 0}};
        poll(fds, 3, -1);
        char buffer[4096];
        for (int i = 0; i < 2; ++i) {
            if (!(i == 0 ? outOpen : errOpen) || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got <= 0)
                (i == 0 ? outOpen : errOpen) = false;
            else
                (i == 0 ? run.out : run.err).append(buffer, static_cast<std::size_t>(got));
        }
        if (inFd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t put = write(inFd, input.data() + written, input.size() - written);
            if (put > 0) written += static_cast<std::size_t>(put);
            if (put <= 0 || written == input.size()) {
                close(inFd);
                inFd = -1;
            }
        }
    }
    close(out[0]);
    close(err[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
