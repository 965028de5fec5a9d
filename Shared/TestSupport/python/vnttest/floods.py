"""Connection floods against a server on loopback, and an ordinary client
that times its request meanwhile.

A flood holds a number of connections open from one loopback address or
from many (127.x.y.z: every address of 127.0.0.0/8 is the machine's own),
each doing one of three things: nothing ("silent"), sending a request head
a byte at a time that never ends ("slow-head"), or sending a POST body
slowly ("slow-post"). A connection the server closes is opened again at
once, as an attacker's would be, so the flood keeps its number. It runs on
a thread of its own (one selector for all its sockets) until stopped."""

import errno
import heapq
import resource
import selectors
import socket
import threading
import time

SILENT = "silent"
SLOW_HEAD = "slow-head"
SLOW_POST = "slow-post"
KINDS = (SILENT, SLOW_HEAD, SLOW_POST)


def many_sources(count, second_byte=1):
    """count distinct loopback addresses, 127.<second_byte>.y.z."""
    return ["127.%d.%d.%d" % (second_byte, index // 250, index % 250 + 1) for index in range(count)]


def ensure_descriptors(needed):
    """Raises this process's soft limit of open files to at least needed
    (the hard limit at most); fails when even the hard limit is lower."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft >= needed:
        return
    if hard != resource.RLIM_INFINITY and hard < needed:
        raise AssertionError("%d descriptors needed, the hard limit is %d" % (needed, hard))
    resource.setrlimit(resource.RLIMIT_NOFILE, (needed, hard))


class _Connection:
    def __init__(self, source):
        self.source = source
        self.socket = None
        self.connected = False
        self.ever_connected = False
        self.began_sending = False
        self.sent = 0


class ConnectionFlood:
    """count connections to 127.0.0.1:port from the sources (cycled), each
    doing kind. slow-head sends a byte every interval seconds; slow-post
    sends its head at once and then rate bytes a second of a body of
    length bytes to target."""

    def __init__(self, port, count, sources, kind, interval=1.0, rate=256, target="/", length=1 << 20,
                 reopen_pause=0.05):
        if kind not in KINDS:
            raise ValueError(kind)
        self.port = port
        self.kind = kind
        self.interval = interval
        self.rate = rate
        self.reopen_pause = reopen_pause
        self.head = ("GET %s HTTP/1.1\r\nHost: x\r\nUser-Agent: flood\r\nX-Padding: %s\r\n" %
                     (target, "p" * 64)).encode("ascii")
        self.post_head = ("POST %s HTTP/1.1\r\nHost: x\r\nContent-Type: application/octet-stream\r\n"
                          "Content-Length: %d\r\n\r\n" % (target, length)).encode("ascii")
        self.length = length
        self.connections = [_Connection(sources[index % len(sources)]) for index in range(count)]
        self.selector = selectors.DefaultSelector()
        self.lock = threading.Lock()
        self.opened = 0
        self.closed_by_server = 0
        self.stopping = False
        self.thread = None
        self.schedule = []  # (when, sequence, connection, what)
        self.sequence = 0
        ensure_descriptors(count + 256)

    # ---- the caller's side ----
    def start(self):
        for connection in self.connections:
            self._later(0, connection, "open")
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()
        return self

    def stop(self):
        self.stopping = True
        if self.thread:
            self.thread.join(timeout=30)
        for connection in self.connections:
            self._drop(connection)
        self.selector.close()

    def __enter__(self):
        return self.start()

    def __exit__(self, *exception):
        self.stop()

    def established(self):
        """Connections open now that the server has begun to take bytes
        from (silent ones: that are connected)."""
        with self.lock:
            return sum(1 for c in self.connections if c.connected and (self.kind == SILENT or c.began_sending))

    def all_connected_once(self):
        """Whether every connection of the flood has been connected (a
        silent flood the server keeps making room in is never all open at
        once)."""
        with self.lock:
            return all(c.ever_connected for c in self.connections)

    def counts(self):
        with self.lock:
            return {"opened": self.opened, "closed by the server": self.closed_by_server}

    # ---- the flood's thread ----
    def _later(self, delay, connection, what):
        self.sequence += 1
        heapq.heappush(self.schedule, (time.monotonic() + delay, self.sequence, connection, what))

    def _run(self):
        while not self.stopping:
            now = time.monotonic()
            while self.schedule and self.schedule[0][0] <= now:
                _, _, connection, what = heapq.heappop(self.schedule)
                if what == "open":
                    self._open(connection)
                elif what == "send" and connection.connected:
                    self._send(connection)
            wait = 0.2
            if self.schedule:
                wait = max(0.0, min(wait, self.schedule[0][0] - time.monotonic()))
            try:
                events = self.selector.select(wait) if self.selector.get_map() else []
            except OSError:
                events = []
            if not self.selector.get_map():
                time.sleep(wait)
            for key, mask in events:
                connection = key.data
                if not connection.connected and mask & selectors.EVENT_WRITE:
                    self._finish_connect(connection)
                elif mask & selectors.EVENT_READ:
                    self._readable(connection)

    def _open(self, connection):
        self._drop(connection)
        try:
            sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        except OSError:
            self._later(self.reopen_pause, connection, "open")
            return
        sock.setblocking(False)
        try:
            sock.bind((connection.source, 0))
            result = sock.connect_ex(("127.0.0.1", self.port))
        except OSError:
            sock.close()
            self._later(self.reopen_pause, connection, "open")
            return
        if result not in (0, errno.EINPROGRESS):
            sock.close()
            self._later(self.reopen_pause, connection, "open")
            return
        connection.socket = sock
        with self.lock:
            self.opened += 1
        self.selector.register(sock, selectors.EVENT_WRITE, connection)

    def _finish_connect(self, connection):
        error = connection.socket.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR)
        if error != 0:
            if error == errno.ECONNRESET:
                # Accepted and reset before this thread saw the connect: it
                # reached the server all the same.
                with self.lock:
                    connection.ever_connected = True
            self._reopen(connection)
            return
        with self.lock:
            connection.connected = True
            connection.ever_connected = True
            connection.began_sending = False
            connection.sent = 0
        self.selector.modify(connection.socket, selectors.EVENT_READ, connection)
        if self.kind != SILENT:
            self._send(connection)

    def _send(self, connection):
        if self.kind == SLOW_HEAD:
            data = self.head[connection.sent % len(self.head):][:1]
            pause = self.interval
        elif connection.sent == 0:
            data = self.post_head
            pause = 0.25
        else:
            data = b"b" * max(1, int(self.rate * 0.25))
            pause = 0.25
        try:
            sent = connection.socket.send(data)
        except BlockingIOError:
            sent = 0
        except OSError:
            self._reopen(connection)
            return
        with self.lock:
            connection.sent += sent
            connection.began_sending = connection.began_sending or sent > 0
        if self.kind == SLOW_POST and connection.sent >= len(self.post_head) + self.length:
            return  # the whole body went: the server answers or closes
        self._later(pause, connection, "send")

    def _readable(self, connection):
        try:
            data = connection.socket.recv(65536)
        except BlockingIOError:
            return
        except OSError:
            data = b""
        if not data:
            self._reopen(connection)

    def _reopen(self, connection):
        with self.lock:
            self.closed_by_server += 1
        self._drop(connection)
        self._later(self.reopen_pause, connection, "open")

    def _drop(self, connection):
        with self.lock:
            connection.connected = False
            connection.began_sending = False
        if connection.socket is not None:
            try:
                self.selector.unregister(connection.socket)
            except (KeyError, ValueError):
                pass
            connection.socket.close()
            connection.socket = None


def timed_request(port, request, source="127.0.0.1", timeout=20.0):
    """Sends the request bytes over a new connection from the source and
    reads the answer (its head and its Content-Length of body). Gives the
    status (None when no whole answer came within the timeout, counted from
    the connect), its header lines (lower-case names) and the seconds it
    took."""
    began = time.monotonic()
    deadline = began + timeout
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        sock.bind((source, 0))
        sock.settimeout(timeout)
        sock.connect(("127.0.0.1", port))
        sock.sendall(request)
        data = b""
        while True:
            head_end = data.find(b"\r\n\r\n")
            if head_end >= 0:
                lines = data[:head_end].decode("latin-1").split("\r\n")
                headers = {}
                for line in lines[1:]:
                    name, _, value = line.partition(":")
                    headers[name.strip().lower()] = value.strip()
                if len(data) >= head_end + 4 + int(headers.get("content-length", "0")):
                    return int(lines[0].split(" ")[1]), headers, time.monotonic() - began
            left = deadline - time.monotonic()
            if left <= 0:
                break
            sock.settimeout(left)
            more = sock.recv(65536)
            if not more:
                break
            data += more
    except OSError:
        pass
    finally:
        sock.close()
    return None, {}, time.monotonic() - began


class FloodFigures:
    """The ordinary client's waits under each flood, for the report a test
    prints: one row per flood, the seconds of each request (None: no whole
    answer within the bound)."""

    def __init__(self):
        self.rows = []

    def add(self, flood, sources, waits, counts):
        self.rows.append((flood, sources, waits, counts))

    def table(self, title):
        lines = [title]
        for flood, sources, waits, counts in self.rows:
            shown = ", ".join("-" if wait is None else "%.2f s" % wait for wait in waits)
            lines.append("  %-9s from %-15s ordinary client: %s (flood: %d opened, %d closed by the server)" %
                         (flood, sources, shown, counts["opened"], counts["closed by the server"]))
        return "\n".join(lines)


def hold_under_floods(test, port, ordinary, size, sources, kinds=KINDS, attempts=3, post_target="/",
                      post_length=60000, interval=1.0, rate=256, figures=None, alive=None):
    """For each kind of flood and each set of sources (a name and its
    addresses), floods the server with size connections and has the
    ordinary client (a callable giving (answered, seconds)) make its
    request attempts times, one after the other; each must be answered.
    alive, when given, is called after each flood (the server still runs)."""
    for kind in kinds:
        for name, addresses in sources:
            with test.subTest(flood=kind, sources=name):
                flood = ConnectionFlood(port, size, addresses, kind, interval=interval, rate=rate,
                                        target=post_target, length=post_length)
                waits = []
                with flood:
                    wait_for_connected(flood)
                    for _ in range(attempts):
                        answered, seconds = ordinary()
                        waits.append(seconds if answered else None)
                    counts = flood.counts()
                if figures is not None:
                    figures.add(kind, name, waits, counts)
                if alive is not None:
                    alive()
                test.assertNotIn(None, waits, "the ordinary client got no answer under the %s flood from %s" %
                                 (kind, name))


def wait_for_connected(flood, seconds=60):
    """Waits until every connection of the flood has been connected."""
    deadline = time.monotonic() + seconds
    while not flood.all_connected_once():
        if time.monotonic() > deadline:
            raise AssertionError("the flood had %d connections open after %d s" % (flood.established(), seconds))
        time.sleep(0.02)  # the poll's interval, not a wait for the event
