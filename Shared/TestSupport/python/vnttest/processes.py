"""Starting the programs under test and stopping them as a service manager
does: SIGTERM, a bounded wait for the process to end, then SIGKILL."""

import os
import signal
import subprocess

from vnttest.waiting import WAIT_SECONDS, wait_for_log, wait_for_port

STOP_SECONDS = 90


def start_service(arguments, environment, log=None, pattern=None, port=None, seconds=WAIT_SECONDS, **options):
    """Starts the program with its standard streams closed (unless options
    say otherwise) and waits until it is ready: the pattern in its log,
    the port accepting, or both. Gives the process and the log's last match
    (None without a pattern). A program that ends before it is ready fails
    the wait at once."""
    options.setdefault("stdin", subprocess.DEVNULL)
    options.setdefault("stdout", subprocess.DEVNULL)
    options.setdefault("stderr", subprocess.DEVNULL)
    process = subprocess.Popen(arguments, env=environment, **options)
    try:
        name = os.path.basename(str(arguments[0]))
        found = None
        if pattern is not None:
            found = wait_for_log(log, pattern, "%s to write %r in its log" % (name, pattern), seconds, process)
        if port is not None:
            wait_for_port(port, "%s to listen on port %d" % (name, port), seconds, process)
    except BaseException:
        stop_process(process)
        raise
    return process, found


def stop_process(process, seconds=STOP_SECONDS, group=False):
    """SIGTERM, then SIGKILL (to its whole process group with group) once
    the seconds passed; the exit status. A process that ended already is
    only reaped."""
    if process is None:
        return None
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            if group:
                os.killpg(process.pid, signal.SIGKILL)
            else:
                process.kill()
            process.wait()
    return process.returncode
