#!/usr/bin/env python3
"""The memory VNTRootServer keeps after floods of slow report posts, in the
release build (the sanitizers' allocator keeps freed memory its own way, so
the checked build cannot show it): floods of 2,100 posts from one address,
each sending 70 KB and then 256 bytes a second, every connection closed
afterwards. After each flood the resident memory must come back, within a
bounded wait (the server looks every 10 s), to at most MaxFreeMemoryKept
(set to 16 MiB here) and the C library's cache of thread stacks above what it
was at start, with no connection open, as RootServer/Service/README.md says. Before the server gave freed memory back
it rose flood after flood (23, then 156, 228, 278 MB).

Usage: FloodMemoryTest.py --release-build DIR --source DIR
Exit status 77 (skipped) when the release build has no root server."""

import argparse
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "Shared", "TestSupport", "python"))
from RootServerConnectionFloodTest import RootServer  # noqa: E402
from slow_post_floods import resident, slow_post_flood  # noqa: E402
from vnttest.floods import ensure_descriptors  # noqa: E402
from vnttest.results import suite_status  # noqa: E402
from vnttest.waiting import wait_until  # noqa: E402

ARGUMENTS = None
# The bound the server is given, below its default (64 MiB) so that the
# growth it stops shows within three floods; VNT_TEST_KEPT=0 (never give it
# back) shows the memory as it was kept before.
KEPT = 16 << 20
# Beside the allocator's free memory, the C library keeps the stacks of
# ended threads for new ones, up to 40 MiB: memory of the process, not of
# its heap.
STACK_CACHE = 40 << 20
FLOODS = 3
CONNECTIONS = 2100


class FloodMemoryTest(unittest.TestCase):
    def test_the_memory_kept_after_floods_stays_within_its_bound(self):
        ensure_descriptors(CONNECTIONS + 512)
        kept = os.environ.get("VNT_TEST_KEPT") or str(KEPT)
        server = RootServer(ARGUMENTS.release_build, {"HostName": "127.0.0.1", "PortNumber": "0",
                                                      "MaxFreeMemoryKept": kept})
        self.addCleanup(server.stop)
        # What the server uses with no connection open; once a flood's
        # connections end it uses that again, and keeps at most
        # MaxFreeMemoryKept free above it, beside the cached thread stacks.
        figures = [resident(server.process)]
        bound = figures[0] + KEPT + STACK_CACHE
        for _ in range(FLOODS):
            slow_post_flood(server.port, CONNECTIONS)
            figures.append(wait_until(lambda: (lambda now: now if now <= bound else None)(resident(server.process)),
                                      seconds=60) or resident(server.process))
            self.assertLessEqual(figures[-1], bound, "VmRSS at start and after each flood, MB: %s (bound %d MB)" % (
                [figure >> 20 for figure in figures], bound >> 20))
        self.assertIsNone(server.process.poll(), "the root server ended")
        print("VmRSS at start and after each flood, MB: %s" % [figure >> 20 for figure in figures])


def main():
    global ARGUMENTS
    parser = argparse.ArgumentParser()
    parser.add_argument("--release-build", required=True)
    parser.add_argument("--source", required=True)
    ARGUMENTS, rest = parser.parse_known_args()
    if not os.path.exists(os.path.join(ARGUMENTS.release_build, "RootServer", "Service", "VNTRootServer")):
        print("skipped: the release build %s has no VNTRootServer" % ARGUMENTS.release_build)
        return 77
    return suite_status(rest)


if __name__ == "__main__":
    sys.exit(main())
