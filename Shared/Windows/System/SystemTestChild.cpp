// A program the process tests start. It reports what it was given to the file
// named by CHILD_REPORT: each argument (argv[0] first) and then "cwd=", "uid="
// and "fd=open|closed" for the descriptor named by CHILD_CHECK_FD, each entry
// ended by a NUL byte. It exits with the code in CHILD_EXIT (default 0).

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
    if (const char* path = std::getenv("CHILD_REPORT")) {
        if (FILE* out = std::fopen(path, "wb")) {
            std::fwrite(report.data(), 1, report.size(), out);
            std::fclose(out);
        }
    }
    const char* exitCode = std::getenv("CHILD_EXIT");
    return exitCode ? std::atoi(exitCode) : 0;
}
