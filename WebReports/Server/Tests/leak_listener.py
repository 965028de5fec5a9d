"""A listener of the tests' own that stands for hosts a page must never
reach: the root server's loopback-only gather control (on 127.0.0.1) and an
outside host (on 127.0.0.2). It keeps one event for every connection it
accepts (with the first line of what was sent on it, whatever speaks there:
an HTTP client, a WebSocket, a TLS client's hello with its server name, a
TURN client over TCP, or nothing at all, as a preconnect sends) and every
datagram of its UDP ports (STUN, TURN over UDP), and answers each
connection with an empty HTTP 200."""

import socket
import threading

from vnttest.waiting import wait_until

ADDRESSES = ("127.0.0.1", "127.0.0.2")


class Listener:
    def __init__(self):
        self.heard = []
        self.lock = threading.Lock()
        self.open_connections = 0
        self.sockets = []
        self.ports = {}
        self.udp_ports = {}
        for address in ADDRESSES:
            server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            server.bind((address, 0))
            server.listen(64)
            self.sockets.append(server)
            self.ports[address] = server.getsockname()[1]
            threading.Thread(target=self.accept, args=(server, address), daemon=True).start()
            datagrams = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            datagrams.bind((address, 0))
            self.sockets.append(datagrams)
            self.udp_ports[address] = datagrams.getsockname()[1]
            threading.Thread(target=self.receive, args=(datagrams, address), daemon=True).start()
        # The UDP port of the gather control's address, as older tests name it.
        self.udp_port = self.udp_ports["127.0.0.1"]

    def accept(self, server, address):
        while True:
            try:
                connection, _ = server.accept()
            except OSError:
                return
            # Noted at once: a preconnect keeps its connection open, silent.
            heard = ["tcp %s" % address, None]
            with self.lock:
                self.open_connections += 1
                self.heard.append(heard)
            threading.Thread(target=self.answer, args=(connection, heard), daemon=True).start()

    def answer(self, connection, heard):
        try:
            with connection:
                connection.settimeout(5)
                head = b""
                try:
                    while b"\r\n" not in head and len(head) < 4096:
                        chunk = connection.recv(4096)
                        if not chunk:
                            break
                        head += chunk
                except OSError:
                    pass
                with self.lock:
                    heard[1] = head.split(b"\r\n")[0][:200]
                try:
                    connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 0\r\n"
                                       b"Connection: close\r\n\r\n")
                except OSError:
                    pass
        finally:
            with self.lock:
                self.open_connections -= 1

    def receive(self, datagrams, address):
        while True:
            try:
                data, _ = datagrams.recvfrom(2048)
            except OSError:
                return
            with self.lock:
                self.heard.append(["udp %s" % address, data[:40]])

    def all_noted(self):
        with self.lock:
            return self.open_connections == 0

    def take(self, seconds=10):
        """What was heard since the last take ("tcp ADDRESS: first line" or
        "udp ADDRESS: first bytes"), once every connection that was open has
        sent its first line or ended (its client closed it, or it timed out),
        within the seconds; a connection still silent then is taken as it is."""
        wait_until(self.all_noted, seconds)
        with self.lock:
            heard, self.heard = self.heard, []
        return ["%s: %r" % (what, first if first is not None else "(still silent)") for what, first in heard]

    def url(self, address="127.0.0.2"):
        return "http://%s:%d" % (address, self.ports[address])

    def stop(self):
        for server in self.sockets:
            server.close()
