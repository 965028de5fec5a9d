"""What a program under test left behind when it ended or a test failed:
how it ended (its exit status or the signal that ended it) and the last
lines of its standard error, where the sanitizers write their reports (a
sanitizer's report is given whole)."""

import re
import signal

TAIL_LINES = 120
TAIL_BYTES = 64 * 1024


def exit_text(process):
    """How the process ended: "still running", "exited with status N" or
    "ended by signal SIGSEGV (11)"."""
    status = process.poll()
    if status is None:
        return "still running"
    if status < 0:
        try:
            name = signal.Signals(-status).name
        except ValueError:
            name = "signal"
        return "ended by signal %s (%d)" % (name, -status)
    return "exited with status %d" % status


# The first line of a sanitizer's report ("==1234==ERROR: AddressSanitizer: ...").
SANITIZER_REPORT = re.compile(r"^==\d+==ERROR: ", re.M)


def error_tail(path, lines=TAIL_LINES):
    """The end of the file: from the start of the last sanitizer report in
    its last TAIL_BYTES (the report whole, its first stack included), else
    its last lines; "" when the file is empty or not there."""
    try:
        with open(path, "rb") as stream:
            stream.seek(0, 2)
            size = stream.tell()
            stream.seek(max(0, size - TAIL_BYTES))
            text = stream.read().decode("utf-8", errors="replace")
    except OSError:
        return ""
    reports = list(SANITIZER_REPORT.finditer(text))
    if reports:
        return text[reports[-1].start():].rstrip("\n")
    return "\n".join(text.splitlines()[-lines:])


def describe(process):
    """The program, its process ID and how it ended, then the tail of its
    standard error when start_service kept it in a file."""
    arguments = process.args if isinstance(process.args, str) else " ".join(map(str, process.args))
    text = "%s (process %d) %s" % (arguments, process.pid, exit_text(process))
    path = getattr(process, "error_path", None)
    if path is None:
        return text
    tail = error_tail(path)
    if not tail:
        return text + "; its standard error (%s) is empty" % path
    return text + "; the end of its standard error (%s):\n%s" % (path, tail)
