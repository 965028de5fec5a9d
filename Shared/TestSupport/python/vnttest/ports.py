"""Ports for servers that must be told their port before they start (a
server that takes port 0 and says which it got needs none).

A port of the kernel's own range (/proc/sys/net/ipv4/ip_local_port_range)
can be handed to another process's outgoing connection or port-0 bind
between a probe and the server's bind, so ports are drawn below that range,
where the kernel hands out none. Suites running side by side must not draw
the same one either: each port given out is held, for the life of the test
process, by a lock on a file of its own in a folder every test process
shares (the lock goes with the process, however it ends), and a port whose
lock another process holds is passed over. The C++ tests' UnusedPort
(Shared/Portable/Sharewell/TestSupport/UnusedPort.h) takes the same locks."""

import fcntl
import os
import random
import socket
import tempfile

LOCK_FOLDER = os.path.join(tempfile.gettempdir(), "vnt-test-ports")
LOWEST = 10000

# The lock files of the ports this process holds (None: held without one).
_held = {}


def ephemeral_range():
    """The first and last port the kernel hands out on its own."""
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range") as ports:
            first, last = (int(field) for field in ports.read().split()[:2])
        return first, last
    except (OSError, ValueError):
        return 32768, 60999


def candidate_ports():
    """Ports outside the kernel's range, in a random order."""
    first, last = ephemeral_range()
    ports = list(range(LOWEST, first)) + list(range(max(last + 1, LOWEST), 65536))
    random.shuffle(ports)
    return ports


def _bindable(port):
    """Nothing holds the port, on any address, for TCP or UDP (no
    SO_REUSEADDR: a connection of the port still in TIME_WAIT counts)."""
    for kind in (socket.SOCK_STREAM, socket.SOCK_DGRAM):
        with socket.socket(socket.AF_INET, kind) as probe:
            try:
                probe.bind(("", port))
            except OSError:
                return False
    return True


def _lock_folder():
    """The shared folder of the locks, open to every user of the machine
    (the sticky bit keeps each one's files its own); its owner opens it up
    should it have been made without."""
    os.makedirs(LOCK_FOLDER, exist_ok=True)
    if os.stat(LOCK_FOLDER).st_uid == os.geteuid():
        os.chmod(LOCK_FOLDER, 0o1777)


def _lock(port):
    """Takes the port's lock for this process; False when another holds it.
    A lock file another user made is opened for reading, which is enough to
    lock it."""
    _lock_folder()
    path = os.path.join(LOCK_FOLDER, "%d.lock" % port)
    try:
        descriptor = os.open(path, os.O_RDONLY | os.O_CREAT, 0o644)
    except PermissionError:
        # A folder this user may not write: the port is only probed (and
        # kept from this process's next draws).
        _held[port] = None
        return True
    try:
        fcntl.flock(descriptor, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError:
        os.close(descriptor)
        return False
    _held[port] = descriptor
    return True


def unused_port():
    """A port outside the kernel's range that nothing binds and no other
    test process holds, held by this process until it ends. Good for TCP
    and UDP alike."""
    for port in candidate_ports():
        if port in _held or not _lock(port):
            continue
        if _bindable(port):
            return port
        release_port(port)
    raise RuntimeError("no unused port outside the kernel's range %d-%d" % ephemeral_range())


def release_port(port):
    """Lets another test process draw the port again."""
    if port in _held:
        descriptor = _held.pop(port)
        if descriptor is not None:
            os.close(descriptor)
