"""Bounded waits for what another process does: a condition polled until it
holds, a line in a log, a port that accepts. A wait that runs out raises
AssertionError naming what it waited for; a wait given the process it
waits on fails at once when that process ends first, saying how it ended
(with the end of its standard error when start_service kept it)."""

import re
import socket
import time

from vnttest.outcome import describe

# Long enough for a loaded machine (the sanitizer build, other suites
# beside), short enough that a real fault ends the test.
WAIT_SECONDS = 120


def wait_until(condition, seconds=WAIT_SECONDS, retry_on=()):
    """Polls the condition until it gives a true value, which it returns;
    None when the time ran out. An exception of the kinds in retry_on counts
    as "not yet"."""
    deadline = time.monotonic() + seconds
    pause = 0.02
    while True:
        try:
            value = condition()
            if value:
                return value
        except retry_on:
            pass
        if time.monotonic() >= deadline:
            return None
        time.sleep(pause)  # the poll's interval, not a wait for the event
        pause = min(pause * 2, 0.2)


def ended(process, what):
    """Raises when the process ended before what it was waited on for."""
    if process is not None and process.poll() is not None:
        raise AssertionError("before %s, the process %s" % (what, describe(process)))


def wait_for(condition, what, seconds=WAIT_SECONDS, process=None, retry_on=()):
    """Waits until the condition holds and gives its value; raises when it
    does not within the seconds, or when the process ends first."""
    def holds():
        value = condition()
        if not value:
            ended(process, what)
        return value
    value = wait_until(holds, seconds, retry_on)
    if not value:
        raise AssertionError("gave up after %d s waiting for %s" % (seconds, what))
    return value


def log_matches(path, pattern):
    """The matches of the pattern in the file (re.findall); none while the
    file is not there."""
    try:
        with open(path, errors="replace") as log:
            return re.findall(pattern, log.read())
    except FileNotFoundError:
        return []


def wait_for_log(path, pattern, what=None, seconds=WAIT_SECONDS, process=None, count=1):
    """Waits until the file holds at least count matches of the pattern;
    the last one."""
    matches = wait_for(lambda: (lambda found: found if len(found) >= count else None)(log_matches(path, pattern)),
                       what or "%r in %s" % (pattern, path), seconds, process)
    return matches[-1]


def accepts(port, host="127.0.0.1"):
    """Something listens on the TCP port."""
    with socket.socket() as probe:
        return probe.connect_ex((host, port)) == 0


def wait_for_port(port, what=None, seconds=WAIT_SECONDS, process=None, host="127.0.0.1"):
    """Waits until the TCP port accepts connections."""
    wait_for(lambda: accepts(port, host), what or "a server to listen on port %d" % port, seconds, process)

