"""Connection floods against a server on loopback, and an ordinary client
that times its request meanwhile.

A flood holds a number of connections open from one loopback address or
from many (127.x.y.z: every address of 127.0.0.0/8 is the machine's own),
each doing one of five things: nothing ("silent"), sending a request head
a byte at a time that never ends ("slow-head"), sending the start of a
head at once and nothing more ("partial-head", a burst that holds its
places until the head deadline), sending a POST body slowly
("slow-post"), or asking for a file and reading its answer slowly or not
at all ("slow-read": read bytes every interval seconds, 0 for none). A
connection the server closes is opened again at once, as an attacker's
would be, so the flood keeps its number. It runs on a thread of its own
(one selector for all its sockets) until stopped."""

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
PARTIAL_HEAD = "partial-head"
SLOW_READ = "slow-read"
KINDS = (SILENT, SLOW_HEAD, SLOW_POST)
ALL_KINDS = KINDS + (PARTIAL_HEAD, SLOW_READ)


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
    sends its head at once (with the first lead bytes of the body, as fast
    as the socket takes them) and then rate bytes a second of a body of
    length bytes to target; slow-read asks for target and reads read bytes
    of the answer every interval seconds (none when interval is 0), with a
    receive buffer of its own of receive_buffer bytes (the kernel's own
    sizing when None)."""

    def __init__(self, port, count, sources, kind, interval=1.0, rate=256, target="/", length=1 << 20,
                 reopen_pause=0.05, read=1024, receive_buffer=None, lead=0):
        if kind not in ALL_KINDS:
            raise ValueError(kind)
        self.port = port
        self.kind = kind
        self.interval = interval
        self.rate = rate
        self.read = read
        self.receive_buffer = receive_buffer
        self.reopen_pause = reopen_pause
        self.head = ("GET %s HTTP/1.1\r\nHost: x\r\nUser-Agent: flood\r\nX-Padding: %s\r\n" %
                     (target, "p" * 64)).encode("ascii")
        self.get_head = ("GET %s HTTP/1.1\r\nHost: x\r\nUser-Agent: flood\r\n\r\n" % target).encode("ascii")
        self.post_head = ("POST %s HTTP/1.1\r\nHost: x\r\nContent-Type: application/octet-stream\r\n"
                          "Content-Length: %d\r\n\r\n" % (target, length)).encode("ascii")
        self.length = length
        self.lead = min(lead, length)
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
                elif what == "probe" and connection.connected:
                    self._probe(connection)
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
        if self.receive_buffer is not None:
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, self.receive_buffer)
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
        if self.kind == SLOW_READ:
            # The request goes whole; the answer is read only as the
            # schedule says, so the selector watches nothing meanwhile.
            self.selector.unregister(connection.socket)
            self._send(connection)
            return
        self.selector.modify(connection.socket, selectors.EVENT_READ, connection)
        if self.kind != SILENT:
            self._send(connection)

    def _send(self, connection):
        if self.kind == SLOW_READ:
            self._slow_read(connection)
            return
        if self.kind == PARTIAL_HEAD:
            data = self.head
            pause = None
        elif self.kind == SLOW_HEAD:
            data = self.head[connection.sent % len(self.head):][:1]
            pause = self.interval
        elif connection.sent < len(self.post_head) + self.lead or connection.sent == 0:
            # The head and the lead, as fast as the socket takes them.
            end = len(self.post_head) + self.lead
            start = connection.sent
            data = self.post_head[start:] + b"b" * min(self.lead, 65536, end - max(start, len(self.post_head)))
            pause = 0.005 if start + len(data) < end else 0.25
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
        if pause is not None:
            self._later(pause, connection, "send")

    def _slow_read(self, connection):
        """Sends the request the first time, then reads up to read bytes of
        the answer each interval; a connection the server ended (or whose
        answer ended) is opened again."""
        try:
            if connection.sent == 0:
                connection.socket.send(self.get_head)
                with self.lock:
                    connection.sent = len(self.get_head)
                    connection.began_sending = True
            elif self.read > 0:
                data = connection.socket.recv(self.read)
                if not data:
                    self._reopen(connection)
                    return
        except BlockingIOError:
            pass
        except OSError:
            self._reopen(connection)
            return
        if self.interval > 0:
            self._later(self.interval, connection, "send")
        else:
            # Reads nothing: only a reset ends it, which a poll for errors sees.
            self._later(1.0, connection, "probe")

    def _probe(self, connection):
        """Whether the server reset a connection that reads nothing."""
        error = connection.socket.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR)
        if error != 0:
            self._reopen(connection)
            return
        try:
            if connection.socket.recv(1, socket.MSG_PEEK) == b"":
                self._reopen(connection)
                return
        except BlockingIOError:
            pass
        except OSError:
            self._reopen(connection)
            return
        self._later(1.0, connection, "probe")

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


def timed_request(port, request, source="127.0.0.1", timeout=20.0, body=b"", rate=None):
    """Sends the request bytes over a new connection from the source, then
    body (at rate bytes a second in steps of a tenth of a second when rate
    is given, at once otherwise), and reads the answer (its head and its
    Content-Length of body). Gives the status (None when no whole answer
    came within the timeout, counted from the connect, or the connection
    was cut), its header lines (lower-case names) and the seconds it
    took."""
    status, headers, seconds, _ = paced_exchange(port, request, source, timeout, body, rate)
    return status, headers, seconds


def paced_exchange(port, request, source="127.0.0.1", timeout=20.0, body=b"", rate=None):
    """timed_request, with a fourth value: what went wrong ("" when a whole
    answer came; "cut" when the server reset or closed the connection
    before it, "no answer" when the time ran out) and the answer's body
    length in its headers under "body-length"."""
    began = time.monotonic()
    deadline = began + timeout
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    problem = "no answer"
    try:
        sock.bind((source, 0))
        sock.settimeout(timeout)
        sock.connect(("127.0.0.1", port))
        sock.sendall(request)
        if rate is None:
            sock.sendall(body)
        else:
            step = max(1, int(rate / 10))
            for offset in range(0, len(body), step):
                sock.sendall(body[offset:offset + step])
                pause = began + (offset + step) / rate - time.monotonic()
                if pause > 0:
                    time.sleep(pause)  # the client's own pace, not a wait for the server
        data = b""
        while True:
            head_end = data.find(b"\r\n\r\n")
            if head_end >= 0:
                lines = data[:head_end].decode("latin-1").split("\r\n")
                headers = {}
                for line in lines[1:]:
                    name, _, value = line.partition(":")
                    headers[name.strip().lower()] = value.strip()
                length = int(headers.get("content-length", "0"))
                if len(data) >= head_end + 4 + length:
                    headers["body-length"] = str(len(data) - head_end - 4)
                    return int(lines[0].split(" ")[1]), headers, time.monotonic() - began, ""
            left = deadline - time.monotonic()
            if left <= 0:
                break
            sock.settimeout(left)
            more = sock.recv(1 << 20)
            if not more:
                problem = "cut"
                break
            data += more
    except socket.timeout:
        problem = "no answer"
    except OSError:
        problem = "cut"
    finally:
        sock.close()
    return None, {}, time.monotonic() - began, problem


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


def fair_share_shapes(download, post_target, one="127.0.0.3", five_second_byte=3):
    """The floods that contend for the places with an ordinary client at
    the connection limit (a name, the flood's sources and its arguments):
    readers of a download that read nothing, from one address, and that
    read 1 KiB every 100 s, from five; bursts of partial heads from five
    addresses, each within its share of 64 places (70 in all, opened again
    when the head deadline closes them); bodies at 256 bytes a second from
    one address and from five."""
    five = many_sources(5, five_second_byte)
    return [
        ("slow readers of a download, one address", [one],
         dict(kind=SLOW_READ, interval=0, target=download)),
        ("slow readers of a download, five addresses", five,
         dict(kind=SLOW_READ, interval=100, read=1024, target=download)),
        ("bursts of partial heads, five addresses", five, dict(kind=PARTIAL_HEAD, count=70)),
        ("bodies at 256 B/s, one address", [one], dict(kind=SLOW_POST, rate=256, target=post_target, length=60000)),
        ("bodies at 256 B/s, five addresses", five,
         dict(kind=SLOW_POST, rate=256, target=post_target, length=60000)),
    ]


def serve_under_shapes(test, port, size, shapes, ordinary, figures, alive=None):
    """For each shape of fair_share_shapes, floods the server with size
    connections (or the shape's own count) and runs ordinary(), which gives
    a list of (what, problem, seconds) for the ordinary clients' requests
    (problem "" when answered whole); none may fail. The figures get one
    line per request."""
    for name, sources, arguments in shapes:
        arguments = dict(arguments)
        count = arguments.pop("count", size)
        kind = arguments.pop("kind")
        with test.subTest(flood=name):
            flood = ConnectionFlood(port, count, sources, kind, **arguments)
            with flood:
                wait_for_connected(flood)
                results = ordinary()
                counts = flood.counts()
            figures.append("  %s (flood: %d opened, %d closed by the server):" %
                           (name, counts["opened"], counts["closed by the server"]))
            for what, problem, seconds in results:
                figures.append("    %-40s %s after %.2f s" % (what, problem or "answered whole", seconds))
            if alive is not None:
                alive()
            failed = [(what, problem) for what, problem, _ in results if problem]
            test.assertEqual(failed, [], "ordinary requests not answered whole under %s" % name)
