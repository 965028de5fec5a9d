"""Starting the programs under test and stopping them as a service manager
does: SIGTERM, a bounded wait for the process to end, then SIGKILL. A
program started here keeps its standard error in a file beside its log,
where the sanitizers write their reports; a wait that finds it ended, a
stop that finds it ended or ending badly, and a failing test (results.py)
print how it ended and the end of that file."""

import os
import signal
import subprocess
import sys

from vnttest.outcome import describe
from vnttest.waiting import WAIT_SECONDS, wait_for_log, wait_for_port

STOP_SECONDS = 90

# The processes start_service started and stop_process has not stopped yet.
_running = []


def started_services():
    """The programs start_service started that were not stopped yet (some
    may have ended by themselves)."""
    return list(_running)


def start_service(arguments, environment, log=None, pattern=None, port=None, seconds=WAIT_SECONDS, error_path=None,
                  **options):
    """Starts the program with its standard input and output closed and its
    standard error appended to error_path (by default NAME.stderr in the
    log's folder; closed without either), unless options say otherwise, and
    waits until it is ready: the pattern in its log, the port accepting, or
    both. Gives the process and the log's last match (None without a
    pattern). A program that ends before it is ready fails the wait at once,
    with the end of its standard error."""
    name = os.path.basename(str(arguments[0]))
    options.setdefault("stdin", subprocess.DEVNULL)
    options.setdefault("stdout", subprocess.DEVNULL)
    errors = None
    if "stderr" not in options:
        if error_path is None and log is not None:
            error_path = os.path.join(os.path.dirname(os.path.abspath(log)), name + ".stderr")
        if error_path is not None:
            errors = open(error_path, "ab")
        options["stderr"] = errors if errors is not None else subprocess.DEVNULL
    try:
        process = subprocess.Popen(arguments, env=environment, **options)
    finally:
        if errors is not None:
            errors.close()  # the program holds its own copy
    if errors is not None:
        process.error_path = error_path
    _running.append(process)
    try:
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
    only reaped. For a program start_service started, one that had ended by
    itself or that did not end cleanly on SIGTERM is described on standard
    error with the end of its own."""
    if process is None:
        return None
    ended_before = process.poll() is not None
    if not ended_before:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            if group:
                os.killpg(process.pid, signal.SIGKILL)
            else:
                process.kill()
            process.wait()
    if process in _running:
        _running.remove(process)
        if ended_before or process.returncode not in (0, -signal.SIGTERM):
            print("\n%s %s\n" % ("ended before it was stopped:" if ended_before else "did not end cleanly:",
                                 describe(process)), file=sys.stderr, flush=True)
    return process.returncode
