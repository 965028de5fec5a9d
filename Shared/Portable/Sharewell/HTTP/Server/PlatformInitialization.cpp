/*
 * Changes how the process treats SIGPIPE and lifts its soft descriptor limit to the hard one,
 * which needs no privilege.
 */
#include "Sharewell/HTTP/Server/PlatformInitialization.h"

#include <signal.h>
#include <sys/resource.h>

bool InitializePlatform() {
    signal(SIGPIPE, SIG_IGN);
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    return true;
}
