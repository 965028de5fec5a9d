"""Floods of slow report posts against a running VNTRootServer, and its
resident memory: what the memory benchmark (scripts/bench-flood-memory) and
the memory test (FloodMemoryTest.py) share."""

import socket
import time

HEAD = (b"POST /cgi-bin/vivazododuvo/PostResults.exe HTTP/1.1\r\nHost: x\r\n"
        b"Content-Length: 1000000\r\n\r\n")


def resident(process):
    """The process's resident memory (VmRSS), in bytes."""
    with open("/proc/%d/status" % process.pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    return 0


def slow_post_flood(port, count, seconds=8, source="127.0.0.3"):
    """COUNT connections from one address, each posting 70 KB at once and
    then 256 bytes a second for SECONDS, every connection closed afterwards.
    The caller's descriptor limit must allow COUNT more."""
    sockets = []
    try:
        for _ in range(count):
            connection = socket.socket()
            sockets.append(connection)
            connection.setblocking(False)
            connection.bind((source, 0))
            connection.connect_ex(("127.0.0.1", port))
        time.sleep(1)  # the connects' own pace, then the heads and first 70 KB
        for connection in sockets:
            try:
                connection.send(HEAD + b"r" * 70000)
            except OSError:
                pass
        for _ in range(seconds):
            for connection in sockets:
                try:
                    connection.send(b"t" * 256)
                except OSError:
                    pass
            time.sleep(1)
    finally:
        for connection in sockets:
            connection.close()
