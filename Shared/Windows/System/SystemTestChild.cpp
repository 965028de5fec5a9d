// A program the process tests start. It reports what it was given to the file
// named by CHILD_REPORT: each argument (argv[0] first) and then "cwd=", "uid="
// and "fd=open|closed" for the descriptor named by CHILD_CHECK_FD, each entry
// ended by a NUL byte; with CHILD_REPORT_STDIN also "stdin=eof" or
// "stdin=data" (what a first read of standard input gives), with
// CHILD_REPORT_SIGNALS the "SigBlk:" and "SigIgn:" lines of its status. It
// writes "written" to the descriptor named by CHILD_WRITE_FD and exits with
// the code in CHILD_EXIT (default 0).

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    std::string report;
    for (int i = 0; i < argc; ++i) {
        report += argv[i];
        report += '\0';
    }
    char folder[PATH_MAX] = {};
    report += std::string("cwd=") + (getcwd(folder, sizeof folder) ? folder : "?") + '\0';
    report += "uid=" + std::to_string(getuid()) + '\0';
    if (const char* fd = std::getenv("CHILD_CHECK_FD")) {
        report += std::string("fd=") + (fcntl(std::atoi(fd), F_GETFD) == -1 ? "closed" : "open") + '\0';
    }
    if (std::getenv("CHILD_REPORT_STDIN")) {
        char byte = 0;
        report += std::string("stdin=") + (read(0, &byte, 1) == 0 ? "eof" : "data") + '\0';
    }
    if (std::getenv("CHILD_REPORT_SIGNALS")) {
        if (FILE* status = std::fopen("/proc/self/status", "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, status)) {
                std::string text(line);
                if (text.rfind("SigBlk:", 0) == 0 || text.rfind("SigIgn:", 0) == 0) {
                    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
                    report += text + '\0';
                }
            }
            std::fclose(status);
        }
    }
    if (const char* fd = std::getenv("CHILD_WRITE_FD")) {
        const ssize_t written = write(std::atoi(fd), "written", 7);
        (void)written;
    }
    if (const char* path = std::getenv("CHILD_REPORT")) {
        if (FILE* out = std::fopen(path, "wb")) {
            std::fwrite(report.data(), 1, report.size(), out);
            std::fclose(out);
        }
    }
    const char* exitCode = std::getenv("CHILD_EXIT");
    return exitCode ? std::atoi(exitCode) : 0;
}
